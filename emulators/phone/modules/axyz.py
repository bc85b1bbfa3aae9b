# SPDX-License-Identifier: GPL-3.0-or-later
# The aXYZ accelerometer module of phones without the sensor module: the callback gets x, y and z
# in the module's own scale, which the script multiplies by 5.2.

import phone_device


def _callback_for(callback):
    def deliver(data):
        callback(-data['data_2'] / 5.2, -data['data_1'] / 5.2, data['data_3'] / 5.2)
    return deliver


_connected = []


def connect(callback):
    def attach():
        _disconnect()
        deliver = _callback_for(callback)
        _connected.append(deliver)
        phone_device.phone.acc_callbacks.append(deliver)
    phone_device.phone.run_on_ui(attach, wait=True)


def _disconnect():
    for deliver in _connected:
        if deliver in phone_device.phone.acc_callbacks:
            phone_device.phone.acc_callbacks.remove(deliver)
    del _connected[:]


def disconnect():
    phone_device.phone.run_on_ui(_disconnect, wait=True)
