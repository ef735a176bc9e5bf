// A definition or export file read strictly: every key present once, every value a complete,
// finite number of its key's kind, nothing else in the file. The lenient load (LoadDefinition)
// fills what a file lacks with reset values and reads "5O.0" as 5; that suits an operator who
// sees the result on screen, not a script that sends the file to the generator unseen. So the
// command-line tool refuses a file that is not clean, and the main program still loads it but
// tells the operator what it lacked or could not read.
#pragma once

#include "files/byte_source.h"
#include "files/file_result.h"
#include "files/line_list.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What is wrong with one line of a file, or with the file at one line.
struct FileProblem
{
    std::size_t m_nLine = 0; // from 1; the line after the last for what the file lacks at its end
    std::string m_strKey;    // the key (or section header) concerned; empty when the line has none
    std::string m_strWhat;   // "is missing", "is given again (first on line 3)", ...

    // "line 12: m_fFrequency is not a finite decimal number: \"5O.0\"".
    std::string Text() const;
};

// Whether a file may lack keys (and an export file sections) on purpose.
enum class FileCompleteness
{
    whole,  // every key (every section) present
    partial // keys and sections may be missing; what is present must still be sound
};

// Everything a strict reading found, counted by kind, with the first problem in line order and
// the names of the first few keys of each kind.
struct FileReview
{
    static constexpr std::size_t kNamesKept = 5;

    std::optional<FileProblem> m_firstProblem;
    std::size_t m_nMissing = 0;   // keys without a line (in every section of an export file)
    std::size_t m_nMalformed = 0; // values that are no complete, finite number of their kind
    std::size_t m_nRepeated = 0;  // keys given again; a load takes the first
    std::size_t m_nUnknown = 0;   // lines that are no key=value of a known key, or misplaced
    std::vector<std::string> m_arMissingKeys;   // the first kNamesKept of them
    std::vector<std::string> m_arMalformedKeys; // the first kNamesKept of them

    bool IsClean() const { return !m_firstProblem.has_value(); }

    // For the operator of the main program, one sentence per kind that was found, such as
    // "3 keys were missing (m_fFrequency, m_fV12Angle, m_fV13Angle) and keep their reset values."
    // Empty for a clean file.
    std::string Summary() const;
};

// Reviews the text of a definition file (after its byte-order mark, as ReadDefinitionText
// reads it; same line ends, blank lines skipped).
FileReview ReviewDefinitionText(CByteSource& source, FileCompleteness completeness);

// Reviews the text of an export file: the headers [Waveform1] ... [Waveform7] in that order, each
// followed by one definition's keys.
FileReview ReviewExportText(CByteSource& source, FileCompleteness completeness);

// Reviews the bytes of a definition or export file held whole in memory, after its byte-order
// mark (which the caller's reading found).
FileReview ReviewFileBytes(std::span<const std::uint8_t> bytes, bool bExport,
                           FileCompleteness completeness);

// Reads the lines of a definition or export file held whole in memory (byte-order mark first, as
// ReadDefinitionText reads) and reviews the same bytes. A file that is checked and then loaded
// from its path again could change in between, and a pipe gives its bytes only once: what is
// checked must be what is loaded. A file that cannot be read gives its FileResult and no review.
FileResult ReadReviewedText(std::span<const std::uint8_t> bytes, bool bExport,
                            FileCompleteness completeness, CLineList& lines, FileReview& review);

// The largest definition or export file read: a definition file is about 130 KB, an export
// file of seven about 900 KB.
constexpr std::size_t kMaxDefinitionFileBytes = 16u * 1024u * 1024u;

// The whole content of a definition or export file, read once (a pipe gives it only once).
// Refused at its first two bytes when they are no byte-order mark, as ReadDefinitionText
// refuses it (a device such as /dev/zero would never end), and when it is larger than
// kMaxDefinitionFileBytes.
FileResult ReadDefinitionFileBytes(const std::filesystem::path& path,
                                   std::vector<std::uint8_t>& bytes);

// Reads the whole file once and then as ReadReviewedText does.
FileResult ReadReviewedFile(const std::filesystem::path& path, bool bExport,
                            FileCompleteness completeness, CLineList& lines, FileReview& review);
