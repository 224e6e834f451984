// libFuzzer harness of the received-image check and conversion: any bytes as
// a reader image, half of the inputs with a plausible header so that the
// column, database, LOG and globals scans are reached.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ReceivedData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool patch = data[0] & 1;
    std::vector<uint8_t> image(data + 1, data + size);
    if (patch && image.size() >= 179) {
        const uint8_t header[8] = {116, 0, 0, 0, 179, 0, 0, 0};
        for (int i = 0; i < 8; ++i) image[64 + i] = header[i];
        image[165] = (data[0] & 2) ? '1' : '0';
    }
    const auto layout = rdx::ReadReceivedLayout(image);
    if (layout) {
        const rdx::ReceivedTexts texts =
            rdx::MakeReceivedTexts(image, *layout, rdx::TransponderPrefix{true, '#'});
        (void)rdx::ToReaderUtf16(texts.globals, rdx::CodeTable::Chinese);
    }
    return 0;
}
