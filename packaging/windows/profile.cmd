@echo off
rem A profile: stepwright.exe with the settings of profile.cfg beside it instead of setting.cfg
rem (made with the default values on the first run). For each game a profile of its own: copy
rem this file as, say, skyrim.cmd and put skyrim.cfg after --config; then set that file's values,
rem or find them with stepwright.exe --calibrate --config skyrim.cfg from a console in this folder.
rem The console stays open at the end, as it does for stepwright.exe started by a double-click.
cd /d "%~dp0"
stepwright.exe --config profile.cfg
pause
