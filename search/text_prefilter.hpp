// A first look at a plain-text file's raw bytes that rules out files no keyword can hit.
#pragma once

#include <string>
#include <vector>

#include "search/substring_search.hpp"

namespace quorvane {

// Reads a plain-text file in small pieces, checking as it goes that the bytes are UTF-8 and
// whether they hold each keyword's bytes. A file that is valid UTF-8 is searched as its own
// bytes, so when those bytes lack the keywords that a hit needs (one of them; with `need_all`,
// every one), no search of the file can find a hit and its text need never be held whole.
// Any doubt (bytes that are not UTF-8, a keyword found, a failed read) leaves the file to the
// full search.
class TextPrefilter {
public:
    TextPrefilter(const std::vector<std::string>& keywords, bool need_all);

    // True when the file at `path` certainly has no hit. `buffer` is scratch space, kept by
    // the caller from file to file so that its memory is reused. Never throws for a file.
    bool rules_out(const std::string& path, std::vector<char>& buffer) const;

private:
    std::vector<SubstringFinder> finders_;
    std::size_t longest_ = 0;
    bool need_all_ = false;
};

}  // namespace quorvane
