#pragma once
// What a page's statements may not do, as SQLite's authorizer asks it action
// by action: reach a file other than their own database (ATTACH, and VACUUM
// INTO, which attaches its target), or change a setting of the whole process
// (the pragmas of the temporary and data folders and of the heap limits).
// Attaching "" stays allowed: it makes a private temporary database, and a
// plain VACUUM attaches one.

#include <optional>
#include <string>

namespace shell::plugins::sql {

// The reason the action is refused, or nullopt when it is allowed. `action`
// is SQLite's authorizer action code, `first` its first argument.
std::optional<std::string> statement_refusal(int action, const char* first);

}  // namespace shell::plugins::sql
