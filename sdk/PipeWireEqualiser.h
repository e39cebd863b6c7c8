#pragma once

// The headset's equaliser as a PipeWire filter chain, run in this process: the client library
// (libpipewire-0.3, loaded at run time, so the stand-in loads where PipeWire is not installed)
// connects to the user's PipeWire server, the filter chain module is loaded into our own
// connection while the equaliser is on, and the band gains are set live through the virtual
// sink's "params". The chain lives as long as the program (or until the equaliser is turned
// off): nothing is written into PipeWire's configuration.
//
// The default output: when the equaliser is turned on while the headset is the default output,
// the equaliser's sink becomes the configured default, so what plays on the headset plays
// through the equaliser; turning it off (or the program ending) sets the configured default
// back to what it was, when nobody chose another meanwhile. Where the headset is not the
// default output the default is left alone, and the equaliser's sink is an output the user can
// choose ("Headset (equaliser)").
//
// Every call waits at most about 100 ms for the server.

#include <memory>

#include "sdk/Equaliser.h"

namespace q840::sdk {

// The library's file name; tests may name another.
std::unique_ptr<IEqualiser> MakePipeWireEqualiser(const char* library = "libpipewire-0.3.so.0");

}  // namespace q840::sdk
