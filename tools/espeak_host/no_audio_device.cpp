// libespeak-ng 1.51 opens an audio device while it initialises, whatever
// the output mode: it asks libpcaudio for one, which connects to
// PulseAudio (creating its folders in the user's home and runtime folders)
// or opens ALSA. Synthesis here only ever collects samples in memory, so
// the host answers that request itself with "no device"; espeak-ng then
// never touches one. The definition in the executable takes precedence
// over libpcaudio's for every library it loads, which is why this file is
// one of the executable's own sources and not in a library, where the
// linker would leave it out (nothing here calls it).
extern "C" struct audio_object* create_audio_device_object(const char* device, const char* applicationName,
                                                           const char* description) {
  (void)device;
  (void)applicationName;
  (void)description;
  return nullptr;
}
