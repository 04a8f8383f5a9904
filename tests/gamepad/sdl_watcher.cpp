// Watches the virtual gamepad the way a game does: through SDL2's game controller API, which
// finds its devices through udev. Writes to the trace, for the device of that name:
//
//   T joystick added NAME          SDL lists it as a joystick
//   T controller opened NAME       SDL takes it as a game controller and opens it
//   T controller none NAME         SDL lists it, but not as a game controller
//   T mapping MAPPING              the game controller mapping SDL made or found for it
//   T lefty VALUE                  the left stick's Y axis as SDL reports it (-32768 to 32767)
//   T controller removed
//
// T is CLOCK_MONOTONIC in milliseconds when the watcher read the event, as in the other traces
// of the VM.
//
//   stepwright-sdl-watcher NAME TRACE READY PUSHED
//
// Touches READY once SDL is up, and PUSHED once the stick has been pushed all the way forward
// (-32000 or beyond); ends on SIGTERM.

#include <SDL.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "vm/vm_trace.hpp"

namespace {

volatile sig_atomic_t ended = 0;

void endOnSignal(int) { ended = 1; }

void touch(const char* path) { std::ofstream{path}; }

struct Watch {
    std::string name;
    vm::TraceFile trace;
    const char* pushed = nullptr;
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
    bool pushedTold = false;

    void deviceAdded(int index) {
        const char* joystickName = SDL_JoystickNameForIndex(index);
        if (joystickName == nullptr || name != joystickName) return;
        trace.line("joystick added " + name);
        if (!SDL_IsGameController(index)) {
            trace.line("controller none " + name);
            return;
        }
        controller = SDL_GameControllerOpen(index);
        if (controller == nullptr) {
            trace.line(std::string("controller none ") + SDL_GetError());
            return;
        }
        instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        trace.line("controller opened " + std::string(SDL_GameControllerName(controller)));
        if (char* mapping = SDL_GameControllerMapping(controller)) {
            trace.line(std::string("mapping ") + mapping);
            SDL_free(mapping);
        }
    }

    void event(const SDL_Event& event) {
        switch (event.type) {
            case SDL_JOYDEVICEADDED: deviceAdded(event.jdevice.which); break;
            case SDL_CONTROLLERAXISMOTION:
                if (event.caxis.which != instance || event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) break;
                trace.line("lefty " + std::to_string(event.caxis.value));
                if (event.caxis.value <= -32000 && !pushedTold) {
                    touch(pushed);
                    pushedTold = true;
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (event.cdevice.which != instance) break;
                trace.line("controller removed");
                SDL_GameControllerClose(controller);
                controller = nullptr;
                instance = -1;
                break;
            default: break;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: stepwright-sdl-watcher NAME TRACE READY PUSHED\n");
        return 2;
    }
    Watch watch;
    watch.name = argv[1];
    watch.pushed = argv[4];
    if (!watch.trace.open(argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    signal(SIGTERM, endOnSignal);
    // No window here: every event counts, as for a game in the foreground.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL's own Joy-Con driver (HIDAPI) would open the virtual Joy-Con beside stepwright and send
    // it commands of its own; the watcher wants the virtual gamepad alone, through evdev.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_VERBOSE);
    if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    // SDL_Init replaced the handler with its own quit request.
    signal(SIGTERM, endOnSignal);
    std::fprintf(stderr, "SDL %d.%d.%d\n", SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_PATCHLEVEL);
    touch(argv[3]);
    SDL_Event event;
    while (ended == 0) {
        if (SDL_WaitEventTimeout(&event, 50) == 0) continue;
        if (event.type == SDL_QUIT) break;
        watch.event(event);
    }
    if (watch.controller != nullptr) SDL_GameControllerClose(watch.controller);
    SDL_Quit();
    return 0;
}
