#pragma once

// rumble 1: the pulses of one connection to the controller, played at the driver's poll steps so
// that the loop never waits for them. Without it nothing here writes to the controller or changes
// a report.

#include "controller/connection.hpp"
#include "controller/rumble.hpp"
#include "stepping/step_detector.hpp"

struct ConnectionRumble {
    bool on = false;
    PulseTrain train;
};

// A new connection, before its initialization: its output reports paced, nothing queued.
void startRumble(ConnectionRumble& rumble, ControllerHandle handle, bool on);
// After its initialization: the motor switched on.
void enableConnectionRumble(const ConnectionRumble& rumble, ControllerHandle handle);

void askPulse(ConnectionRumble& rumble, Pulse pulse);
// The pulse that a report's actions call for: conversion switched on or off.
void askPulseFor(ConnectionRumble& rumble, const StepActions& actions);

// At a poll step: what the pulses have due, written when the pacer lets it. `keyDown`: the step
// key is down, and no pulse may start.
void playPulses(ConnectionRumble& rumble, ControllerHandle handle, bool keyDown);

// The report as the detector is to take it: while a pulse plays and for a while after, the
// vibration must not pass for a lift, and the report comes without its swing.
InputReport heardReport(const ConnectionRumble& rumble, const InputReport& report);

// At an end that lets the controller be: the pulses queued played out, 1 ms a step. An outside
// request cuts them short with the neutral frames; it stays to be answered.
void playOutPulses(ConnectionRumble& rumble, ControllerHandle handle);

// At every other end, and before the process is stopped: a running pulse stopped with the
// neutral frames, and nothing more played. Nothing is written without a handle.
void stopPulses(ConnectionRumble& rumble, ControllerHandle handle);
