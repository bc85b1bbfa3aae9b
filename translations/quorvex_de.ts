<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>quorvex::MainWindow</name>
    <message>
        <source>A rule&apos;s command cannot be started: %1 (%2). The rule tries again at longer intervals.</source>
        <translation>Der Befehl einer Regel lässt sich nicht starten: %1 (%2). Die Regel versucht es in längeren Abständen wieder.</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Tastatur</translation>
    </message>
    <message>
        <source>The changes of the mode shown are not saved.</source>
        <translation>Die Änderungen des angezeigten Modus sind nicht gespeichert.</translation>
    </message>
    <message>
        <source>Keep the window open</source>
        <translation>Fenster offen lassen</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Quit without saving</source>
        <translation>Beenden ohne zu speichern</translation>
    </message>
    <message>
        <source>No input: no X display and no writable /dev/uinput</source>
        <translation>Keine Eingabe: kein X-Display und kein beschreibbares /dev/uinput</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Select a port first</source>
        <translation>Bitte zuerst einen Anschluss wählen</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
    <message>
        <source>Ports</source>
        <translation>Anschlüsse</translation>
    </message>
    <message>
        <source>Auto connect</source>
        <translation>Automatisch verbinden</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>micro:bit</source>
        <translation>micro:bit</translation>
    </message>
    <message>
        <source>Plain stream</source>
        <translation>Reiner Datenstrom</translation>
    </message>
    <message>
        <source>Phone (browser)</source>
        <translation>Telefon (Browser)</translation>
    </message>
    <message>
        <source>Pair a phone</source>
        <translation>Telefon koppeln</translation>
    </message>
    <message>
        <source>Shows a code for the phone to scan: the phone&apos;s browser becomes the device</source>
        <translation>Zeigt einen Code, den das Telefon scannt: der Browser des Telefons wird zum Gerät</translation>
    </message>
    <message>
        <source>Which device the automatic search looks for</source>
        <translation>Welches Gerät die automatische Suche erwartet</translation>
    </message>
    <message>
        <source>Pause key</source>
        <translation>Pausetaste</translation>
    </message>
    <message>
        <source>Set start/pause key</source>
        <translation>Start-/Pausetaste festlegen</translation>
    </message>
    <message>
        <source>Press here</source>
        <translation>Hier drücken</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Set start/pause to work</source>
        <translation>Start/Pause umschalten</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>Enable/disable beeps</source>
        <translation>Pieptöne ein/aus</translation>
    </message>
    <message>
        <source>Close to tray</source>
        <translation>Beim Schließen in den Infobereich</translation>
    </message>
    <message>
        <source>Closing the window keeps the program running in the tray</source>
        <translation>Das Schließen des Fensters lässt das Programm im Infobereich weiterlaufen</translation>
    </message>
    <message>
        <source>Acc:</source>
        <translation>Beschl.:</translation>
    </message>
    <message>
        <source>Mouse</source>
        <translation>Maus</translation>
    </message>
    <message>
        <source>Smoothing of the pointer: 1 follows the device at once, 5 smooths most</source>
        <translation>Glättung des Zeigers: 1 folgt dem Gerät sofort, 5 glättet am stärksten</translation>
    </message>
    <message>
        <source>Press here the PC key that starts and pauses</source>
        <translation>Hier die PC-Taste drücken, die startet und pausiert</translation>
    </message>
    <message>
        <source>Smoothing</source>
        <translation>Glättung</translation>
    </message>
    <message>
        <source>Rotate X</source>
        <translation>X drehen</translation>
    </message>
    <message>
        <source>Rotates phone orientation up side down</source>
        <translation>Dreht die Lage des Telefons auf den Kopf</translation>
    </message>
    <message>
        <source>Rotate Y</source>
        <translation>Y drehen</translation>
    </message>
    <message>
        <source>Rotates phone orientation left to right</source>
        <translation>Dreht die Lage des Telefons von links nach rechts</translation>
    </message>
    <message>
        <source>Rotate X Keys</source>
        <translation>X-Tasten drehen</translation>
    </message>
    <message>
        <source>When you want to hold the phone up side down</source>
        <translation>Wenn das Telefon kopfüber gehalten wird</translation>
    </message>
    <message>
        <source>Rotate:</source>
        <translation>Drehung:</translation>
    </message>
    <message>
        <source>Lock auto rotation</source>
        <translation>Automatische Drehung sperren</translation>
    </message>
    <message>
        <source>Running...</source>
        <translation>Läuft...</translation>
    </message>
    <message>
        <source>Paused!</source>
        <translation>Pausiert!</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Searching device...</source>
        <translation>Suche Gerät...</translation>
    </message>
    <message>
        <source>Waiting for the phone...</source>
        <translation>Warte auf das Telefon...</translation>
    </message>
    <message>
        <source>The phone connects by itself when it opens the code</source>
        <translation>Das Telefon verbindet sich selbst, sobald es den Code öffnet</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>%1 lässt sich nicht öffnen: %2</translation>
    </message>
    <message>
        <source>No console answered on %1</source>
        <translation>Auf %1 hat keine Konsole geantwortet</translation>
    </message>
    <message>
        <source>The link to %1 was lost</source>
        <translation>Die Verbindung zu %1 ist abgebrochen</translation>
    </message>
    <message>
        <source>The link to %1 was lost: %2</source>
        <translation>Die Verbindung zu %1 ist abgebrochen: %2</translation>
    </message>
    <message>
        <source>The console on %1 stopped answering</source>
        <translation>Die Konsole auf %1 antwortet nicht mehr</translation>
    </message>
    <message>
        <source>%1 sends nothing the program can read</source>
        <translation>%1 sendet nichts, was das Programm lesen kann</translation>
    </message>
    <message>
        <source>The console on %1 did not run the script</source>
        <translation>Die Konsole auf %1 hat das Skript nicht ausgeführt</translation>
    </message>
    <message>
        <source>The console on %1 did not run the script: %2</source>
        <translation>Die Konsole auf %1 hat das Skript nicht ausgeführt: %2</translation>
    </message>
    <message>
        <source>Left %1 alone: %2</source>
        <translation>%1 bleibt unberührt: %2</translation>
    </message>
    <message>
        <source>Cannot open %1: permission denied: join the dialout group, then log in again</source>
        <translation>%1 lässt sich nicht öffnen: keine Berechtigung. Treten Sie der Gruppe dialout bei und melden Sie sich neu an</translation>
    </message>
    <message>
        <source>(guide: %1)</source>
        <translation>(Anleitung: %1)</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>%1 samples/s, %2 ms</source>
        <translation>%1 Messwerte/s, %2 ms</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Modus</translation>
    </message>
    <message>
        <source>Show window</source>
        <translation>Fenster zeigen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>ModeEditor</name>
    <message>
        <source>Point to</source>
        <translation>Zeigen auf</translation>
    </message>
    <message>
        <source>Press</source>
        <translation>Drücken</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Loslassen</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Niederdrücken</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Middle</source>
        <translation>Mitte</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Modus</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>A new user mode, starting with the rules in the editor</source>
        <translation>Ein neuer Benutzermodus, mit den Regeln im Editor als Anfang</translation>
    </message>
    <message>
        <source>Mouse</source>
        <translation>Maus</translation>
    </message>
    <message>
        <source>LFS mouse</source>
        <translation>LFS-Maus</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>Reaction</source>
        <translation>Reaktion</translation>
    </message>
    <message>
        <source>Action acceleration</source>
        <translation>Aktion Beschleunigung</translation>
    </message>
    <message>
        <source>The phone&apos;s tilt now, against the range</source>
        <translation>Die Neigung des Telefons jetzt, gegen den Bereich</translation>
    </message>
    <message>
        <source>Work from: </source>
        <translation>Wirkt ab: </translation>
    </message>
    <message>
        <source>Work to:</source>
        <translation>Wirkt bis:</translation>
    </message>
    <message>
        <source>Action key</source>
        <translation>Aktion Taste</translation>
    </message>
    <message>
        <source>Work on key:</source>
        <translation>Wirkt bei Taste:</translation>
    </message>
    <message>
        <source>Reaction keyboard</source>
        <translation>Reaktion Tastatur</translation>
    </message>
    <message>
        <source>Press here key combination...</source>
        <translation>Hier Tastenkombination drücken...</translation>
    </message>
    <message>
        <source>The key&apos;s code</source>
        <translation>Der Code der Taste</translation>
    </message>
    <message>
        <source>Key:</source>
        <translation>Taste:</translation>
    </message>
    <message>
        <source>Reaction mouse press</source>
        <translation>Reaktion Maustaste</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Taste</translation>
    </message>
    <message>
        <source>Reaction mouse move</source>
        <translation>Reaktion Mausbewegung</translation>
    </message>
    <message>
        <source>Press right</source>
        <translation>Rechts klicken</translation>
    </message>
    <message>
        <source>Reaction mouse wheel</source>
        <translation>Reaktion Mausrad</translation>
    </message>
    <message>
        <source>Amount:</source>
        <translation>Betrag:</translation>
    </message>
    <message>
        <source>Command line</source>
        <translation>Befehlszeile</translation>
    </message>
    <message>
        <source>Runs this command line. While the command started last is still running, the rule does not start it again.</source>
        <translation>Führt diese Befehlszeile aus. Solange der zuletzt gestartete Befehl noch läuft, startet die Regel ihn nicht erneut.</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Testen</translation>
    </message>
    <message>
        <source>Others usefull rundll32 commands:</source>
        <translation>Weitere nützliche rundll32-Befehle:</translation>
    </message>
    <message>
        <source>Reaction repeat:</source>
        <translation>Reaktion Wiederholung:</translation>
    </message>
    <message>
        <source>Repeat if key down:</source>
        <translation>Wiederholen, solange gedrückt:</translation>
    </message>
    <message>
        <source>%1 hit/second</source>
        <translation>%1 Anschläge/Sekunde</translation>
    </message>
    <message>
        <source>Reaction acc repeat</source>
        <translation>Reaktion Beschl.-Wiederholung</translation>
    </message>
    <message>
        <source>Repeat = 23 * acc</source>
        <translation>Wiederholung = 23 * Beschl.</translation>
    </message>
    <message>
        <source>Repeat tempo= %1 * acc</source>
        <translation>Wiederholtempo= %1 * Beschl.</translation>
    </message>
    <message>
        <source>Mouse mode.
Keys: &apos;SELECT&apos; Left click
              &apos;LEFT&apos;      Back
              &apos;RIGHT&apos;   Forward
              &apos;UP&apos;              Wheel up
              &apos;DOWN&apos;     Wheel down
              &apos;1&apos;            Middle click
              &apos;3&apos;            Right click</source>
        <translation>Mausmodus.
Tasten: &apos;SELECT&apos; Linksklick
              &apos;LEFT&apos;      Zurück
              &apos;RIGHT&apos;   Vorwärts
              &apos;UP&apos;              Rad hoch
              &apos;DOWN&apos;     Rad runter
              &apos;1&apos;            Mittelklick
              &apos;3&apos;            Rechtsklick</translation>
    </message>
    <message>
        <source>Live For Speed    mouse mode.
Set &apos;W&apos; accelerattion
       &apos;S&apos; breaks
Turn on mouse steering</source>
        <translation>Live For Speed    Mausmodus.
&apos;W&apos; gibt Gas
&apos;S&apos; bremst
Maussteuerung einschalten</translation>
    </message>
    <message>
        <source>Left click</source>
        <translation>Linksklick</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Vorwärts</translation>
    </message>
    <message>
        <source>Wheel up</source>
        <translation>Rad hoch</translation>
    </message>
    <message>
        <source>Wheel down</source>
        <translation>Rad runter</translation>
    </message>
    <message>
        <source>Middle click</source>
        <translation>Mittelklick</translation>
    </message>
    <message>
        <source>Right click</source>
        <translation>Rechtsklick</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>logo (V1: face down)</source>
        <translation>Logo (V1: Anzeige nach unten)</translation>
    </message>
    <message>
        <source>Acceleration (W)</source>
        <translation>Gas (W)</translation>
    </message>
    <message>
        <source>Brakes (S)</source>
        <translation>Bremse (S)</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>micro:bit: A left click, B right click, A+B middle click, logo pause (V1: face down)</source>
        <translation>micro:bit: A Linksklick, B Rechtsklick, A+B Mittelklick, Logo Pause (V1: Anzeige nach unten)</translation>
    </message>
    <message>
        <source>micro:bit: A accelerates (W), B brakes (S), logo pause (V1: face down)</source>
        <translation>micro:bit: A gibt Gas (W), B bremst (S), Logo Pause (V1: Anzeige nach unten)</translation>
    </message>
    <message>
        <source>A new user mode: each row joins an action on the phone
to a reaction on the PC. Pick the action in the left list
(a key, or a tilt of an axis) and the reaction in the right
one; its settings then show beside the rules.
A tilt acts between &quot;Work from&quot; and &quot;Work to&quot;;
the bar below them shows the phone&apos;s tilt now.</source>
        <translation>Ein neuer Benutzermodus: Jede Zeile verbindet eine Aktion am Telefon
mit einer Reaktion am PC. Links die Aktion wählen
(eine Taste oder die Neigung einer Achse), rechts die Reaktion;
ihre Einstellungen erscheinen dann neben den Regeln.
Eine Neigung wirkt zwischen „Wirkt ab“ und „Wirkt bis“;
der Balken darunter zeigt die Neigung des Telefons jetzt.</translation>
    </message>
    <message>
        <source>Delete this mode</source>
        <translation>Diesen Modus löschen</translation>
    </message>
    <message>
        <source>The mode&apos;s name, which is also its file&apos;s name</source>
        <translation>Der Name des Modus, zugleich der Name seiner Datei</translation>
    </message>
    <message>
        <source>What the phone does: a key, or a tilt of an axis</source>
        <translation>Was das Telefon tut: eine Taste oder die Neigung einer Achse</translation>
    </message>
    <message>
        <source>What the PC does then</source>
        <translation>Was der PC dann tut</translation>
    </message>
    <message>
        <source>Delete this rule</source>
        <translation>Diese Regel löschen</translation>
    </message>
    <message>
        <source>Shows this rule&apos;s settings</source>
        <translation>Zeigt die Einstellungen dieser Regel</translation>
    </message>
    <message>
        <source>Press here the PC key, with Shift, Alt or Ctrl if wanted</source>
        <translation>Hier die PC-Taste drücken, bei Bedarf mit Umschalt, Alt oder Strg</translation>
    </message>
    <message>
        <source>How far the pointer moves across, or where it goes</source>
        <translation>Wie weit der Zeiger waagrecht rückt, oder wohin er geht</translation>
    </message>
    <message>
        <source>How far the pointer moves down, or where it goes</source>
        <translation>Wie weit der Zeiger senkrecht rückt, oder wohin er geht</translation>
    </message>
    <message>
        <source>The bars follow the pointer until the right mouse button is pressed</source>
        <translation>Die Regler folgen dem Zeiger, bis die rechte Maustaste gedrückt wird</translation>
    </message>
    <message>
        <source>Runs the command line now</source>
        <translation>Führt die Befehlszeile jetzt aus</translation>
    </message>
    <message>
        <source>Hits a second while the phone&apos;s key is held</source>
        <translation>Anschläge pro Sekunde, solange die Taste des Telefons gehalten wird</translation>
    </message>
    <message>
        <source>Repeats faster the further the phone tilts</source>
        <translation>Wiederholt umso schneller, je weiter das Telefon geneigt ist</translation>
    </message>
    <message>
        <source>The tilt where the rule begins to act</source>
        <translation>Die Neigung, ab der die Regel wirkt</translation>
    </message>
    <message>
        <source>The tilt where the rule acts fully</source>
        <translation>Die Neigung, bei der die Regel voll wirkt</translation>
    </message>
    <message>
        <source>Wheel steps a hit: up above 0, down below</source>
        <translation>Radschritte je Anschlag: über 0 nach oben, darunter nach unten</translation>
    </message>
    <message>
        <source>Mouse mode.</source>
        <translation>Mausmodus.</translation>
    </message>
    <message>
        <source>Live For Speed    mouse mode.</source>
        <translation>Live For Speed    Mausmodus.</translation>
    </message>
    <message>
        <source>Turn on mouse steering</source>
        <translation>Maussteuerung einschalten</translation>
    </message>
    <message>
        <source>This name cannot be a file name of a mode.</source>
        <translation>Dieser Name kann kein Dateiname eines Modus sein.</translation>
    </message>
    <message>
        <source>This name is too long to be saved: at most %1 bytes.</source>
        <translation>Dieser Name ist zu lang, um gespeichert zu werden: höchstens %1 Bytes.</translation>
    </message>
    <message>
        <source>Another mode has this name.</source>
        <translation>Ein anderer Modus hat diesen Namen.</translation>
    </message>
    <message>
        <source>Delete the mode &quot;%1&quot; and its file?</source>
        <translation>Den Modus „%1“ und seine Datei löschen?</translation>
    </message>
</context>
<context>
    <name>quorvex::OldModesQuestion</name>
    <message>
        <source>User modes were found in the working folder:%1

Move them to %2, where user modes are kept now?</source>
        <translation>Im Arbeitsordner wurden Benutzermodi gefunden:%1

In %2 verschieben, wo Benutzermodi jetzt aufbewahrt werden?</translation>
    </message>
    <message>
        <source>Cannot move %1: %2</source>
        <translation>%1 kann nicht verschoben werden: %2</translation>
    </message>
</context>
<context>
    <name>quorvex::PairingPanel</name>
    <message>
        <source>The PC&apos;s address on the phone&apos;s network, which the code carries</source>
        <translation>Die Adresse des PCs im Netz des Telefons, die der Code enthält</translation>
    </message>
    <message>
        <source>Forget the phone</source>
        <translation>Telefon vergessen</translation>
    </message>
    <message>
        <source>This PC has no network address: join the phone&apos;s Wi-Fi network</source>
        <translation>Dieser PC hat keine Netzwerkadresse: verbinden Sie ihn mit dem WLAN des Telefons</translation>
    </message>
    <message>
        <source>Scan the code with the phone, or open https://%1 in its browser</source>
        <translation>Scannen Sie den Code mit dem Telefon oder öffnen Sie https://%1 in seinem Browser</translation>
    </message>
    <message>
        <source>Certificate fingerprint (SHA-256): %1</source>
        <translation>Fingerabdruck des Zertifikats (SHA-256): %1</translation>
    </message>
    <message>
        <source>The browser first warns that the connection is not private: tap &quot;Advanced&quot;, then &quot;Proceed to %1&quot;. The fingerprint above is the one it shows under the certificate&apos;s details.</source>
        <translation>Der Browser warnt zuerst, die Verbindung sei nicht privat: tippen Sie auf „Erweitert“ und dann auf „Weiter zu %1“. Der Fingerabdruck oben ist der, den er in den Details des Zertifikats zeigt.</translation>
    </message>
    <message>
        <source>The PC made a new certificate, so the phone warns once more.</source>
        <translation>Der PC hat ein neues Zertifikat erstellt, daher warnt das Telefon noch einmal.</translation>
    </message>
    <message>
        <source>Phone connected from %1, %2 samples a second</source>
        <translation>Telefon verbunden von %1, %2 Messwerte pro Sekunde</translation>
    </message>
    <message>
        <source>Waiting for the phone</source>
        <translation>Warte auf das Telefon</translation>
    </message>
</context>
<context>
    <name>quorvex::InputAdvice</name>
    <message>
        <source>In this Wayland session input goes through XTest on Xwayland: it reaches only X11 windows. Make /dev/uinput usable to reach every window.</source>
        <translation>In dieser Wayland-Sitzung geht die Eingabe über XTest auf Xwayland: Sie erreicht nur X11-Fenster. Machen Sie /dev/uinput nutzbar, um jedes Fenster zu erreichen.</translation>
    </message>
    <message>
        <source>To make input through /dev/uinput: load the module (sudo modprobe uinput) and install the package&apos;s udev rule %1, which gives the user at the seat the device; then log out and in again. The input group serves only together with a rule that gives that group /dev/uinput (guide: %2).</source>
        <translation>Für Eingaben über /dev/uinput: Laden Sie das Modul (sudo modprobe uinput) und installieren Sie die udev-Regel des Pakets %1, die dem Benutzer am Platz das Gerät gibt; melden Sie sich dann ab und wieder an. Die Gruppe input hilft nur zusammen mit einer Regel, die dieser Gruppe /dev/uinput gibt (Anleitung: %2).</translation>
    </message>
</context>
<context>
    <name>quorvex::SearchHint</name>
    <message>
        <source>Start the Python console on the phone, paired over Bluetooth and bound to an rfcomm port (guide: %1).</source>
        <translation>Starten Sie die Python-Konsole auf dem Telefon, über Bluetooth gekoppelt und an einen rfcomm-Anschluss gebunden (Anleitung: %1).</translation>
    </message>
    <message>
        <source>Plug the micro:bit in by USB: the program starts its script itself (guide: %1).</source>
        <translation>Schließen Sie den micro:bit über USB an: Das Programm startet sein Skript selbst (Anleitung: %1).</translation>
    </message>
    <message>
        <source>Plug in the board that sends its samples as lines of x y z (guide: %1).</source>
        <translation>Schließen Sie die Platine an, die ihre Messwerte als Zeilen x y z sendet (Anleitung: %1).</translation>
    </message>
    <message>
        <source>The program can use:</source>
        <translation>Das Programm kann nutzen:</translation>
    </message>
    <message>
        <source>a micro:bit: plug it in by USB (guide: %1)</source>
        <translation>einen micro:bit: über USB anschließen (Anleitung: %1)</translation>
    </message>
    <message>
        <source>an old phone&apos;s Python console or a Bluetooth serial module: pair it and bind it to an rfcomm port (guide: %1)</source>
        <translation>die Python-Konsole eines alten Telefons oder ein serielles Bluetooth-Modul: koppeln und an einen rfcomm-Anschluss binden (Anleitung: %1)</translation>
    </message>
    <message>
        <source>a home-made board that sends lines of x y z: plug it in (guide: %1)</source>
        <translation>eine selbst gebaute Platine, die Zeilen x y z sendet: anschließen (Anleitung: %1)</translation>
    </message>
    <message>
        <source>Click &quot;Pair a phone&quot; and scan the QR code with the phone&apos;s camera: its browser opens the page that sends its motion (guide: %1).</source>
        <translation>Klicken Sie auf „Telefon koppeln“ und scannen Sie den QR-Code mit der Kamera des Telefons: Sein Browser öffnet die Seite, die seine Bewegung sendet (Anleitung: %1).</translation>
    </message>
    <message>
        <source>a phone&apos;s browser: click &quot;Pair a phone&quot; and scan the QR code (guide: %1)</source>
        <translation>der Browser eines Telefons: auf „Telefon koppeln“ klicken und den QR-Code scannen (Anleitung: %1)</translation>
    </message>
    <message>
        <source>Ports searched: %1</source>
        <translation>Durchsuchte Anschlüsse: %1</translation>
    </message>
    <message>
        <source>A port that may not be opened: join its group, then log in again (guide: %1).</source>
        <translation>Ein Anschluss, der nicht geöffnet werden darf: Treten Sie seiner Gruppe bei und melden Sie sich neu an (Anleitung: %1).</translation>
    </message>
    <message>
        <source>No serial port found yet: rfcomm, ttyACM and ttyUSB ports appear when a device is plugged in or bound.</source>
        <translation>Noch kein serieller Anschluss gefunden: rfcomm-, ttyACM- und ttyUSB-Anschlüsse erscheinen, sobald ein Gerät angeschlossen oder gebunden ist.</translation>
    </message>
</context>
</TS>
