#pragma once
// The one record through which all rider input reaches the bike, the rider and the camera.
// Writers assign fields in frame updates and pointer events; readers read them in their own
// updates. Values persist until overwritten; only ESPMode is a latched toggle.
#include "engine/core/Component.h"

namespace game {

class controlHub : public engine::Component {
public:
    ENGINE_TYPE(controlHub)

    float Vertical = 0;             // -1 .. 1: throttle (+) or brake / reverse (-)
    float Horizontal = 0;           // -1 .. 1 (device tilt may exceed it): steering, + to the right
    float VerticalMassShift = 0;    // -1 .. 1: rider's weight forward (+) or back (-)
    float HorizontalMassShift = 0;  // -1 .. 1: rider's weight right (+) or left (-)
    bool ESPMode = false;           // stability assist on (a toggle)
    bool rearBrakeOn = false;       // brake button held
    bool restartBike = false;       // restart button held
    bool fullRestartBike = false;   // full-restart button held
    bool reverse = false;           // reverse button held; nobody reads it

    template <class V> void reflect(V& v) {
        v.field("Vertical", Vertical);
        v.field("Horizontal", Horizontal);
        v.field("VerticalMassShift", VerticalMassShift);
        v.field("HorizontalMassShift", HorizontalMassShift);
        v.field("ESPMode", ESPMode);
        v.field("rearBrakeOn", rearBrakeOn);
        v.field("restartBike", restartBike);
        v.field("fullRestartBike", fullRestartBike);
        v.field("reverse", reverse);
    }
};

}  // namespace game
