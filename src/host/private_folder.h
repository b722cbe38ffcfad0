#pragma once

// Folders of the program's own that nobody else may read or plant files in,
// such as the one where voice takes are written before the import copies
// them.

#include <filesystem>

namespace ruvo::host {

// Makes `folder` (and its missing parents, with the usual mode) owner-only:
// a missing folder is made with mode 0700; an existing one is used only when
// it is a folder itself, not a link to one, owned by this user, and is then
// narrowed to 0700. Anything else there is not trusted: HostError, naming
// the path, for the log. Any thread.
void makePrivateFolder(const std::filesystem::path& folder);

} // namespace ruvo::host
