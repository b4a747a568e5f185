// Float text conversions of the runtime.
#include "platform/numtext.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "platform/cp1252.h"
#include "platform/vberr.h"

namespace corvane::platform {

std::string SingleToText(float value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return ToCp1252(locale.toString(static_cast<double>(value), 'g', 7));
}

float TextToSingle(std::string_view text, const std::string& source) {
    bool ok = false;
    const double value = QLocale().toDouble(FromCp1252(text), &ok);
    // Qt answers digits beyond the double's range with infinity and no success, and takes the
    // words "inf" and "nan", which the runtime does not.
    if (!ok && std::isinf(value)) {
        RaiseError(vberr::Overflow, source);
    }
    if (!ok || !std::isfinite(value)) {
        RaiseError(vberr::TypeMismatch, source);
    }
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
        RaiseError(vberr::Overflow, source);
    }
    return static_cast<float>(value);
}

}  // namespace corvane::platform
