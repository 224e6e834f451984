/*
 * Sets the visible progress gauge to a transfer's work count, clamped to int's maximum.
 */
#include "ExchangeProgress.h"

#include <limits>

namespace oxr {

void IdFTP1Work(IExchangeProgress& progress, qint64 AWorkCount) {
    if (!progress.InternalShow() || !progress.GaugeVisible()) return;
    progress.SetGaugeValue(static_cast<int>(qMin<qint64>(AWorkCount, std::numeric_limits<int>::max())));
}

}  // namespace oxr
