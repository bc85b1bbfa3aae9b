# SPDX-License-Identifier: GPL-3.0-or-later
# Runs in the console's own namespace before the first prompt: puts the phone's modules on the
# path, starts the phone's hardware, and leaves the namespace as a fresh console has it.
import sys
import os
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), 'modules'))
import phone_device
phone_device.boot(sys.argv[1], float(sys.argv[2]))
sys.argv = ['']
del sys, os, phone_device
