#pragma once
// Waits until no command module of a node has a message in flight, before the node runs a
// synchronous command. A synchronous command runs in the modules' own message objects: a module
// whose message an asynchronous session still carries must get its reply first, or the
// synchronous command would send over it and the reply would confirm the wrong request.
//
// The caller holds the network service's lock, which keeps the bridge's own service step (the
// usual collector of ended sessions) away, so the wait collects an ended session itself.
#include <functional>
#include <initializer_list>

class CCmdGenModule;

// collect: collects an ended asynchronous session of the node's bridge; false when none had
// ended. False when a module stays busy for the whole bound (5 s).
bool waitUntilModulesIdle(std::initializer_list<CCmdGenModule*> modules, const std::function<bool()>& collect);
