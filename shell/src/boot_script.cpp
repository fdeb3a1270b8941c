/*
 * Exposes the embedded boot script text to the rest of the shell as a string view.
 */
#include "boot_script_text.hpp"
#include "pw/shell/shell.hpp"

namespace pw::shell {

std::string_view boot_script() { return boot_script_text; }

}  // namespace pw::shell
