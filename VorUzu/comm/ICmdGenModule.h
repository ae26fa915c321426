#pragma once
// A command module: an issuer of messages for one aspect of its node that also runs a
// synchronous command when the node is brought online or synchronised, reading the hardware into
// the model (upload) or writing the model into the hardware (download).
//
// The order of the virtual operations is fixed: add new ones only at the end.
#include "VorUzu/comm/IMsgIssuer.h"

#include <cstdint>

class ISendSync;

class ICmdGenModule : public IMsgIssuer {
public:
    // Directions of execute.
    static constexpr int32_t DIRECTION_UPLOAD = 0;    // hardware into model
    static constexpr int32_t DIRECTION_DOWNLOAD = 1;  // model into hardware

    // Module states. Idle until the owner brings its node online with one of the two online
    // states (the owner's synchronisation flag chooses which); a generator whose modules
    // disagree reports STATE_MIXED.
    static constexpr int32_t STATE_MIXED = 0;
    static constexpr int32_t STATE_IDLE = 1;
    static constexpr int32_t STATE_ONLINE = 2;
    static constexpr int32_t STATE_ONLINE_SYNC = 3;

    // Runs the module's command once through the sender; on success the module takes newState,
    // on failure (in the cases each module names) it falls back to idle.
    virtual bool execute(ISendSync& sender, int32_t direction, int32_t newState) = 0;
    virtual int32_t getState() = 0;
    // Back to idle with nothing prepared.
    virtual void reset() = 0;

    static bool isOnlineState(int32_t state) { return state == STATE_ONLINE || state == STATE_ONLINE_SYNC; }
};
