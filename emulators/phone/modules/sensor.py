# SPDX-License-Identifier: GPL-3.0-or-later
# The phone's sensor module: the accelerometer and the rotation sensor. Callbacks run on the
# phone's UI thread, as on the phone.

import phone_device

_SENSORS = {
    'AccSensor': {'id': 271959604, 'category': 0x10001},
    'RotSensor': {'id': 271959605, 'category': 0x10001},
}


def sensors():
    return dict([(name, dict(info)) for name, info in _SENSORS.items()])


class Sensor(object):
    def __init__(self, sensor_id, category):
        self._kind = None
        for name, info in _SENSORS.items():
            if info['id'] == sensor_id and info['category'] == category:
                self._kind = name
        if self._kind is None:
            raise ValueError('no such sensor')
        self._callback = None

    def _callbacks(self):
        phone = phone_device.phone
        if self._kind == 'AccSensor':
            return phone.acc_callbacks
        return phone.rot_callbacks

    def connect(self, callback):
        def attach():
            callbacks = self._callbacks()
            if self._callback in callbacks:
                callbacks.remove(self._callback)
            self._callback = callback
            callbacks.append(callback)
        phone_device.phone.run_on_ui(attach, wait=True)
        return 1

    def disconnect(self):
        def detach():
            callbacks = self._callbacks()
            if self._callback in callbacks:
                callbacks.remove(self._callback)
            self._callback = None
        phone_device.phone.run_on_ui(detach, wait=True)
        return 1

    def connected(self):
        return self._callback is not None
