// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/microbit/microbit_v1_script.h"

namespace quorvex {
namespace {

// Short names and no comments inside: the raw REPL holds each piece's text in the heap while it
// compiles it. What each part does is said in microbit_script.cpp, whose functions these mirror.

// What an earlier upload (or anyone) left at the prompt goes first: the heap has no room for
// two scripts.
constexpr std::string_view kClear = R"PY(for k in [k for k in globals() if k[0]!='_']:
    del globals()[k]
import gc
gc.collect()
)PY";

// State, the display, the pause and the keys.
constexpr std::string_view kState =
    R"PY(from microbit import accelerometer as ac, button_a as ba, button_b as bb, display as dp, sleep, running_time as rt, uart, Image
P=Image('09090:09090:09090:09090:09090')
R=Image('09000:09900:09990:09900:09000')
go=0
rot=90
pk=1
keys=[167,51,49]
held=[]
out=[]
ch=0
al=0
since=0
pr=0
fd=0
typed=b''
def sc(v):
    return -(-v*13//45) if v<0 else v*13//45
def pause(p=-1):
    global go
    go=1-go if p<0 else p
    if go:
        dp.show(R)
    else:
        dp.show(P)
        uart.write('?\r\n')
def key(c,d):
    if not d:
        if c in held:
            held.remove(c)
            out.append(b'K'+bytes([c])+b'\r\n')
    elif c==pk:
        pause()
    elif go and c:
        held.append(c)
        out.append(b'k'+bytes([c])+b'\r\n')
def let_go():
    global ch,pr
    for c in list(held):
        key(c,0)
    ch=0
    pr=0
)PY";

// The buttons: A, B, and A+B with a lone button's 80 ms wait for the other.
constexpr std::string_view kButtons = R"PY(def btn(now):
    global ch,al,since,pr
    a=ba.was_pressed()
    a=ba.is_pressed() or a
    b=bb.was_pressed()
    b=bb.is_pressed() or b
    n=a+2*b
    if not keys[2]:
        for i in (1,2):
            if (n^pr)&i:
                key(keys[i-1],n&i)
    elif ch==0:
        if n==3:
            key(keys[2],1)
            ch=3
        elif n:
            ch=1
            al=n
            since=now
    elif ch==1:
        if n==3:
            key(keys[2],1)
            ch=3
        elif n!=al:
            key(keys[al-1],1)
            key(keys[al-1],0)
            ch=0
        elif now-since>=80:
            key(keys[al-1],1)
            ch=2
    elif ch==2:
        if not n&al:
            key(keys[al-1],0)
            ch=0
    elif not n:
        key(keys[2],0)
        ch=0
    pr=n
)PY";

// The PC's commands from the serial line.
constexpr std::string_view kCommands = R"PY(def cmd(t):
    global rot,pk,keys
    if t=='sync':
        uart.write('synced\r\n')
    elif t.startswith('pause(') and t.endswith(')'):
        pause(int(t[6:-1]) if len(t)>7 else -1)
    elif '=' in t:
        k,v=t.split('=',1)
        n=[int(x) for x in v.split(',')]
        if k=='rot':
            rot=n[0]
        elif k=='pause_key':
            pk=n[0]
        elif k=='keys' and len(n)==3 and all([0<=x<256 for x in n]):
            let_go()
            keys=n
def cmds():
    global typed
    if not uart.any():
        return
    d=uart.read()
    if not d:
        return
    if b'\x03' in d:
        raise KeyboardInterrupt
    ps=(typed+d).replace(b'\n',b'\r').split(b'\r')
    typed=ps.pop()[-40:]
    for p in ps:
        try:
            cmd(p.decode().strip())
        except ValueError:
            pass
)PY";

// The face-down gesture, the sample, and the loop.
constexpr std::string_view kLoop = R"PY(def tick(now):
    global fd
    x,y,z=ac.get_values()
    if z>700:
        if not fd:
            fd=now
        elif fd>0 and now-fd>=300:
            fd=-1
            pause()
    elif z<0:
        fd=0
    if go:
        a=sc(-y)
        b=sc(-x)
        if rot==0:
            x,y=-b,a
        elif rot==180:
            x,y=b,-a
        elif rot==270:
            x,y=-a,-b
        else:
            x,y=a,b
        uart.write('a %d %d %d\r\n'%(x,y,sc(z)))
def run():
    global typed
    typed=b''
    let_go()
    pause(0)
    due=rt()
    try:
        while True:
            cmds()
            now=rt()
            btn(now)
            tick(now)
            while out:
                uart.write(out.pop(0))
            due+=25
            w=due-rt()
            if w>0:
                sleep(w)
            else:
                due=rt()
    except KeyboardInterrupt:
        let_go()
        while out:
            uart.write(out.pop(0))
        dp.clear()
)PY";

constexpr std::array<std::string_view, 5> kPieces = {kClear, kState, kButtons, kCommands, kLoop};

}  // namespace

const std::array<std::string_view, 5>& MicrobitV1ScriptPieces() {
  return kPieces;
}

}  // namespace quorvex
