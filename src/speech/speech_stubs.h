// The voice-command and offline-voice commands. This build has neither feature: listings are
// empty, status is negative, and the commands that would act answer a fixed message, after
// their arguments have been decoded like any other command's.
#pragma once

#include "core/commands.h"

namespace wm {

// Managed states that the voice commands take; they carry nothing.
struct VoiceState {};
struct TtsOfflineState {};

inline constexpr const char* kVoiceCommandsUnavailable = "Comandi vocali non disponibili in questa versione";
inline constexpr const char* kOfflineVoicesUnavailable = "Voci offline non disponibili in questa versione";

void register_speech_stub_commands(CommandTable& table);

}  // namespace wm
