// Whether an Office file that did not open as a ZIP archive is an encrypted package, looked up in its OLE2 directory.
#include "search/ooxml/encrypted_package.hpp"

#include "search/ole2/directory_look.hpp"

namespace quorvane {

bool is_encrypted_office_package(const std::string& path) noexcept {
    // The directory alone, link by link: a copy cut short after its directory is still told as
    // encrypted, where CompoundFile would refuse it whole.
    return directory_lists_stream(path, u"EncryptedPackage");
}

ReadProblem office_file_problem(const std::string& path, const std::exception& failure) {
    const ProblemKind kind = problem_kind_of(failure);
    if (kind == ProblemKind::damaged && is_encrypted_office_package(path))
        return {ProblemKind::password_protected, "an encrypted package: the file is protected by a password"};
    return {kind, failure.what()};
}

}  // namespace quorvane
