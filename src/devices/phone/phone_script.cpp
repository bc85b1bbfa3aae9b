// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/phone/phone_script.h"

namespace quorvex {

namespace {

// Lines inside a function carry no empty line: at the console an empty line ends the block.
constexpr std::string_view kScript = R"PY(axyz_present = 1
import axyz
axyz_present = dir(axyz)
if axyz_present == 1:
	axyz_present = 0
else:
	axyz_present = 1

sensor_present = 1
import sensor
sensor_present = dir(sensor)
if sensor_present == 1:
	sensor_present = 0
else:
	sensor_present = 1

import appuifw
import key_codes
import e32
count = 0
def printout(x, y, z):
	sensor_event({'data_1': int(-y * 5.2), 'data_2': int(-x * 5.2), 'data_3': int(z * 5.2)})

def sensor_event(d):
	if rot == 0:
		x = -d['data_2']
		y = d['data_1']
	elif rot == 180:
		x = d['data_2']
		y = -d['data_1']
	elif rot == 270:
		x = -d['data_1']
		y = -d['data_2']
	else:
		x = d['data_1']
		y = d['data_2']
	if goo == 1:
		print 'a', x, y, d['data_3']
		while key_down:
			print 'k' + chr(key_down.pop(0))
		while key_up:
			print 'K' + chr(key_up.pop(0))

def rot_event(data):
	global rot
	if lock_rot == 0:
		rot = data['data_1']

def start():
	if sensor_present == 1:
		acc.connect(sensor_event)
	elif axyz_present == 1:
		axyz.connect(printout)
	pause(0)
	check_sensors()

def stop():
	if sensor_present == 1:
		acc.disconnect()
	elif axyz_present == 1:
		axyz.disconnect()
	pause(0)
	canvas.rectangle((0, 0, 240, 320), fill=0xffffff)
	w = canvas.measure_text(u'STOP')[0][2]
	canvas.text((120 - w / 2, 130), u'STOP', font='title')
	check_sensors()

def pause(p=-1):
	global goo
	if p == -1:
		goo = 1 - goo
	else:
		goo = p
	if goo == 1:
		canvas.rectangle((0, 0, 240, 320), fill=0x000000)
	else:
		canvas.rectangle((0, 0, 240, 320), fill=0xffffff)
		canvas.text((89, 100), u'PAUSE', font='title')
		w = canvas.measure_text(u'Press pause key to start')[0][2]
		canvas.text((120 - w / 2, 130), u'Press pause key to start')
	check_sensors()

def keypress(event):
	c = event['scancode']
	if event['type'] == appuifw.EEventKeyDown:
		if c == pause_key:
			pause()
		elif goo == 1:
			key_down.append(c)
	elif event['type'] == appuifw.EEventKeyUp and goo == 1:
		key_up.append(c)

def redraw(area):
	if 'canvas' in globals():
		canvas.rectangle(area, fill=0x000000)

def check_sensors():
	if sensor_present == 0 and axyz_present == 0:
		canvas.rectangle((0, 0, 240, 320), fill=0xffffff)
		canvas.text((0, 30), u'Please install', font='title')
		canvas.text((0, 60), u'aXYZ_3rd_N95', font='title')

pause_key = key_codes.EScancodeBackspace
goo = 1
step = 0
key_down = []
key_up = []
canvas = appuifw.Canvas(event_callback=keypress, redraw_callback=redraw)
appuifw.app.body = canvas
e32.reset_inactivity()
pause(1)
appuifw.app.screen = 'large'
appuifw.app.orientation = 'portrait'
check_sensors()
lock_rot = 1
if sensor_present == 1:
	sensors = sensor.sensors()
	acc = sensor.Sensor(sensors['AccSensor']['id'], sensors['AccSensor']['category'])
	rot = 90
	rott = sensor.Sensor(sensors['RotSensor']['id'], sensors['RotSensor']['category'])
	rott.connect(rot_event)


)PY";

}  // namespace

std::string_view PhoneScript() {
  return kScript;
}

}  // namespace quorvex
