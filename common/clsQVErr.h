// The error object that carries a failure (number, source, description, help) between objects.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vberr.h"

namespace corvane {

class clsQVErr {
  public:
    int32_t Number = 0;
    std::string Source;
    std::string Description;
    std::string HelpFile;
    int32_t HelpContext = 0;

    void LoadInfo(int32_t lNumber, const std::string& sSource, const std::string& sDescription,
                  const std::string& sHelpFile = {}, int32_t lHelpContext = 0);

    // Throws a VBError with exactly the stored five values.
    [[noreturn]] void RaiseError() const;

    // Copies the error being handled. Call inside a catch block; outside one it clears the object.
    // Exceptions other than VBError become Out of memory (7) or Internal error (51).
    void LoadFromErr();
    void LoadFromErr(const VBError& err);

    // The error being handled, as an object (see LoadFromErr).
    static clsQVErr Current();
};

// Builds the standard problem text and shows it (exclamation, OK) unless `quiet`.
// `current` is the error being handled; its number stands in the brackets and its description
// stands in when the runtime has no text for `errorNumber`.
std::string ReportError(const std::string& action, int32_t errorNumber, bool quiet,
                        const clsQVErr& current = {});

// Reports `err` itself: its number is both the described and the bracketed one.
std::string ReportError(const std::string& action, const clsQVErr& err, bool quiet);

}  // namespace corvane
