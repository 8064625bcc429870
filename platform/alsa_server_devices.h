// ALSA's devices that lead to the desktop's sound server: its plug-ins' devices ("pulse", "pipewire"),
// the "default" that the server's package points at them, and any device of the user's configuration
// that reaches one of those. ALSA's plug-in waits on the server without a deadline whenever such a
// device is opened, and PortAudio opens every device ALSA defines when it lists them; so while the server
// is known not to answer, these devices are taken out of ALSA's configuration as the process holds it,
// before PortAudio lists or opens a device and before an ALSA mixer opens.
#pragma once

#include <string>
#include <vector>

namespace muv {

// Whether the sound server was last found to take a connection and not answer; set by whoever looks
// for the server, read before ALSA's devices are reached.
void SetSoundServerSilent(bool silent);
bool SoundServerSilent();

// While the server is silent, removes its devices (PCMs and controls) from ALSA's configuration as it
// is loaded now; nothing otherwise. Cheap when they are gone already. Returns the names removed.
std::vector<std::string> KeepAlsaOffSilentServer();

}  // namespace muv
