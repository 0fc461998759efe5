// The question whether to set the dial slot's script name, and the list of
// matching file names in the current directory to take it from.
#pragma once

#include <span>

#include "dial_directory.h"

// How the dialogue ended: answered, or with the input at its end first, the
// text position then at the start of the question's row.
enum class ScriptDialogueEnd { answered, input_ended };

// Runs the dialogue on the dial slot's script field (its room up to the end of
// the entry). Leaves the answer in the field; when the input ends first, the
// field keeps what it held then.
ScriptDialogueEnd attach_script(const DirectoryLayout& layout, std::span<unsigned char> field);
