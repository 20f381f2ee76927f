#pragma once

// The engine's version, in the banner and the uci reply.
inline constexpr const char* ENGINE_VERSION = "2.6.0";
