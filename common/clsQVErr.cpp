// Error object and the standard problem message.
#include "common/clsQVErr.h"

#include <exception>
#include <new>

#include "platform/msgbox.h"
#include "platform/vbstr.h"

namespace corvane {

// Moves a failure between the exception in flight and a plain object that can be stored, raised
// again or shown. LoadFromErr fills the object from an exception through LoadInfo, RaiseError
// turns it back into a VBError, and ReportError makes the message text from it.
void clsQVErr::LoadInfo(int32_t lNumber, const std::string& sSource,
                        const std::string& sDescription, const std::string& sHelpFile,
                        int32_t lHelpContext) {
    Number = lNumber;
    Source = sSource;
    Description = sDescription;
    HelpFile = sHelpFile;
    HelpContext = lHelpContext;
}

void clsQVErr::RaiseError() const {
    throw VBError(Number, Source, Description, HelpFile, HelpContext);
}

void clsQVErr::LoadFromErr(const VBError& err) {
    LoadInfo(err.Number, err.Source, err.Description, err.HelpFile, err.HelpContext);
}

void clsQVErr::LoadFromErr() {
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        *this = clsQVErr{};
        return;
    }
    // Rethrowing inside this try is how the type of the current exception is found. The bad_alloc
    // handler must stay ahead of std::exception, its base class, or memory failures would be
    // loaded as 51.
    try {
        std::rethrow_exception(current);
    } catch (const VBError& err) {
        LoadFromErr(err);
    } catch (const std::bad_alloc&) {
        LoadInfo(vberr::OutOfMemory, "", StandardErrorText(vberr::OutOfMemory));
    } catch (const std::exception& err) {
        LoadInfo(51, "", err.what());
    } catch (...) {
        LoadInfo(51, "", StandardErrorText(51));
    }
}

clsQVErr clsQVErr::Current() {
    clsQVErr err;
    err.LoadFromErr();
    return err;
}

std::string ReportError(const std::string& action, int32_t errorNumber, bool quiet,
                        const clsQVErr& current) {
    ArrowPointerScope pointer;
    const std::string trimmed = Trim(action);
    std::string text = "There was a problem " + trimmed;
    if (errorNumber != 0) {
        std::string description = Trim(StandardErrorText(errorNumber));
        // The stored description is borrowed only when it belongs to the same number; otherwise
        // the text between the quotes stays empty. With errorNumber 0 the message ends after the
        // action.
        if (description.empty() && current.Number == errorNumber) {
            description = current.Description;
        }
        text += " and the error's description was reported as : \n\n\"" + description + "\" (" +
                std::to_string(current.Number) + ")";
    }
    if (!quiet) {
        MsgBox(text, mb::Exclamation);
    }
    return text;
}

std::string ReportError(const std::string& action, const clsQVErr& err, bool quiet) {
    return ReportError(action, err.Number, quiet, err);
}

}  // namespace corvane
