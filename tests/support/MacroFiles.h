#pragma once

// A macro file's text for tests: `steps` steps of the side button pressed and let go by turns,
// 10 ms apart, as the macro editor stores them. No Qt, so the core's tests use it too.

#include <json/json.h>

namespace q840::test {

inline Json::Value MacroFileOfSteps(int steps) {
    Json::Value events(Json::arrayValue);
    for (int i = 0; i < steps; ++i) {
        Json::Value e(Json::objectValue);
        e["Action"] = i % 2 == 0 ? "down" : "up";
        e["Button"] = 4;
        e["Delay"] = "10";
        e["Type"] = 10;
        events.append(e);
    }
    Json::Value root(Json::objectValue);
    root["Events"] = events;
    return root;
}

}  // namespace q840::test
