@echo off
rem The guided calibration: about a minute of standing, walking and jogging in place, then the
rem values found are written into setting.cfg beside stepwright.exe once Enter is pressed.
rem The console stays open at the end, as it does for stepwright.exe started by a double-click.
cd /d "%~dp0"
stepwright.exe --calibrate
pause
