#include "platform/alsa_server_devices.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstring>
#include <set>

namespace muv {

namespace {

std::atomic<bool> silent{false};

bool IsServersPlugin(const char* type) {
    return std::strcmp(type, "pulse") == 0 || std::strcmp(type, "pipewire") == 0;
}

// Whether a definition, anywhere inside it, is of a type of the server's plug-ins or names a device of
// the same kind (space "pcm" or "ctl") already known to lead to the server: "name", "name:ARGS" or
// "pcm.name".
bool LeadsToServer(snd_config_t* node, const std::set<std::string>& known, const std::string& space) {
    if (snd_config_get_type(node) == SND_CONFIG_TYPE_COMPOUND) {
        snd_config_iterator_t i, next;
        snd_config_for_each(i, next, node) {
            if (LeadsToServer(snd_config_iterator_entry(i), known, space)) return true;
        }
        return false;
    }
    const char* value = nullptr;
    if (snd_config_get_type(node) != SND_CONFIG_TYPE_STRING || snd_config_get_string(node, &value) < 0 ||
        !value)
        return false;
    const char* id = nullptr;
    if (snd_config_get_id(node, &id) >= 0 && id && std::strcmp(id, "type") == 0 && IsServersPlugin(value))
        return true;
    std::string name = value;
    if (name.rfind(space + ".", 0) == 0) name.erase(0, space.size() + 1);
    name = name.substr(0, name.find(':'));
    return known.count(name) > 0;
}

// Removes the definitions of one space that lead to the server, following references until none is
// left; adds their names to removed.
void RemoveFrom(const std::string& space, std::vector<std::string>& removed) {
    snd_config_t* top = nullptr;
    if (snd_config_search(snd_config, space.c_str(), &top) < 0 ||
        snd_config_get_type(top) != SND_CONFIG_TYPE_COMPOUND)
        return;
    std::set<std::string> known;
    for (bool found = true; found;) {
        found = false;
        std::vector<snd_config_t*> leading;
        snd_config_iterator_t i, next;
        snd_config_for_each(i, next, top) {
            snd_config_t* device = snd_config_iterator_entry(i);
            if (LeadsToServer(device, known, space)) leading.push_back(device);
        }
        for (snd_config_t* device : leading) {
            const char* id = nullptr;
            if (snd_config_get_id(device, &id) >= 0 && id) {
                known.insert(id);
                removed.push_back(space + "." + id);
            }
            snd_config_delete(device);
            found = true;
        }
    }
}

}  // namespace

void SetSoundServerSilent(bool isSilent) {
    silent.store(isSilent);
}

bool SoundServerSilent() {
    return silent.load();
}

std::vector<std::string> KeepAlsaOffSilentServer() {
    std::vector<std::string> removed;
    if (!SoundServerSilent()) return removed;
    // Loads the configuration if it is not loaded or its files have changed; what it holds is then the
    // files' own again. ALSA's hook that loads the server's "default" only sees whether the server takes
    // a connection, and does not wait for an answer.
    if (snd_config_update() < 0 || !snd_config) return removed;
    RemoveFrom("pcm", removed);
    RemoveFrom("ctl", removed);
    return removed;
}

}  // namespace muv
