// The lines the program says to its user on standard error: an error, a warning, an output error.
// The other voice, the panic form of the runner thread's own failure, is fatal (fatal.hpp).
#pragma once

#include <string_view>

#include "common/error.hpp"

namespace gz {

/// Writes "error: {message}" and a line feed to standard error, every byte of the message that
/// would act on a terminal or end the line shown visibly (message_line_shown). Errors of the
/// write are ignored: nothing more can be done when standard error itself fails.
void write_error_line(std::string_view message);

/// The same with "warning: " in front.
void write_warning_line(std::string_view message);

/// The error line of an output error of a listing or a run: "io error when listing tests: " (a
/// run uses the listing's words) and the error's details.
void write_output_error(const Error& error);

}  // namespace gz
