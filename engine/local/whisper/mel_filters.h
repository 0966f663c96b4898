#pragma once
// Triangular mel filters on the Slaney mel scale with Slaney area
// normalisation, as the Whisper feature extractor builds them.
#include <vector>

namespace vl {

// [frequencyBins x melBins], row-major; frequencyBins = nFft / 2 + 1,
// spanning 0 .. samplingRate / 2 with filters from minHz to maxHz.
std::vector<double> SlaneyMelFilters(int frequencyBins, int melBins, double minHz, double maxHz,
                                     int samplingRate);

}  // namespace vl
