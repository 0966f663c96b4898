#pragma once
// Helpers for the audio tests: fixtures made on the spot with sox, lame and
// ffmpeg, read-backs through ffprobe, and simple signal measurements.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vltest {

// Runs a tool and fails the current test when it does not exit with 0.
void MustRun(const std::vector<std::string>& argv);

// A sine of `freq` Hz at half full scale in every channel, written by sox.
// `bits` 8/16/24/32 for integer samples, `floatSamples` for 32-bit float.
void MakeSineWav(const std::string& path, int rate, int channels, double seconds, int bits = 16,
                 bool floatSamples = false, double freq = 1000.0);

// Raw 16-bit PCM with a different sine per channel: channel c gets
// freqs[c] Hz at half full scale.
void MakeSinePcm(const std::string& path, int rate, const std::vector<double>& freqs, int64_t frames);

// ffprobe -show_entries for the first audio stream and the format, as
// key=value pairs ("codec_name", "sample_rate", "channels", "bit_rate",
// "duration", "format_name", "nb_streams", ...).
std::map<std::string, std::string> Probe(const std::string& path);

// Frames that the ffmpeg command line decodes from the file (its reference
// decoder, gapless trimming included) at the file's own rate.
int64_t ReferenceFrames(const std::string& path, int* rate);

std::vector<int16_t> ReadPcm(const std::string& path);
// Samples of one channel out of interleaved PCM.
std::vector<double> Channel(const std::vector<int16_t>& pcm, int channels, int channel);

// Strongest frequency between 20 Hz and rate/2 over the given samples,
// to about 1 Hz.
double PeakFrequency(const std::vector<double>& samples, int rate);
// RMS level relative to full scale, in dB.
double RmsDb(const std::vector<double>& samples);
// The middle part of a signal: drops the first and last `edge` fraction.
std::vector<double> Middle(const std::vector<double>& samples, double edge = 0.2);

// Files in a folder whose names contain `part`.
std::vector<std::string> FilesContaining(const std::string& folder, const std::string& part);

}  // namespace vltest
