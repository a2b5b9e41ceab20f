/*
 * Describes the gzp commands and turns the words after a command's name into a call that is ready
 * to run. AllCommands pairs each command with its synopsis, its help text and a parse function. A
 * parse function makes an arguments struct on the heap, ties a local CLI11 App to its fields, lets
 * ParseCommandLine fill them and hands the struct to Bound, which joins it to the matching Run
 * function. Parsing runs no command: the caller gets a std::function, which it must test for empty
 * before calling it with a Console.
 */
#include "cli/Commands.h"

#include <CLI/CLI.hpp>
#include <memory>

namespace quarvel::cli {

namespace {

// A raw string, so that sequences such as \t and \xHH reach the user as typed here. The text
// starts right behind the opening parenthesis and ends with a line feed, so it prints without a
// blank line before it and leaves the cursor on a new line.
constexpr std::string_view kListHelp =
    R"(List the files of an archive, one row per index entry in index order. With
two or more archives, list them merged as the multi-source view does: a name
found in several archives is shown once, from the archive whose path sorts
first, and its Source names every archive that holds it.
Given NAMEs after "--", only the rows they take are listed, chosen as extract
chooses them; a NAME that takes no row is reported and makes the exit status 1.
With no ARCHIVE before "--", the words after it are archives.

  --tsv   no header; one line per row with the nine texts Name, Type, Source,
          Size, Packed Size, Compression, Date, FullSourcePath and Startpos,
          separated by tabs; Name and Type converted to the locale's
          character set, so that they can be given back as NAMEs; backslash,
          tab, line feed, carriage return and the zero byte are written as
          \\ \t \n \r \0; on a terminal, the texts are shown as the table
          shows them
  --json  one JSON array, one object per row: name and type (decoded from
          Windows-1252), source, size, packed_size, ratio (a number, or null
          for "none"), method ("compressed", "stored" or "method N"), date
          (ISO 8601 as YYYY-MM-DDTHH:MM:SS, or null when unknown) and offset
  -1, --names
          the names alone, one a line, converted and escaped as --tsv does

Otherwise a table for people is written with the columns Name, Type, Source,
Size, Packed Size, Compression and Date, aligned by display width, numbers to
the right, then a totals line (entries, size, packed size and their ratio).
Names are decoded from Windows-1252 into the locale's character set; what it
cannot show, and control characters, are written as \xHH, and the bidirectional
controls of paths as \u{HHHH}. Dates follow LC_TIME. When a listing fails part-way, the rows read so far are written, then
the failure.
)";

constexpr std::string_view kNewHelp =
    R"(Create the 16-byte empty archive at ARCHIVE. An existing file is left
untouched and the command fails, unless --force is given.

  --force   replace an existing file
)";

// The level words and digits appear both here and in the synopsis in AllCommands, and "best" is
// also the initial value in AddArguments; a change to one needs the others changed too.
constexpr std::string_view kAddHelp =
    R"(Add each FILE to ARCHIVE under its file name, after the entries it holds, as
the Add command does. The name is converted from the locale's character set to
Windows-1252, the game's; a name with a character Windows-1252 lacks is refused,
with nothing written. A file is stored compressed only when that makes it
smaller. A name the archive holds already (ASCII letter case ignored) is added
as a second entry, and a warning says so, unless --replace is given; so are
two FILEs of the same name, which --replace refuses. A FILE that is a folder
stands for the regular files directly inside it, in byte order of their names,
each added under its own file name (an entry holds no folder); links in it are
followed to files, never into folders.

  --replace       remove every entry of the name of one of the FILEs (ASCII
                  letter case ignored) and add the FILEs: the archive that
                  "gzp delete" of those entries and then "gzp add" would give,
                  in one command that never leaves the old entries gone and the
                  new ones missing, even if it is stopped or the power fails

  -r, --recursive
                  also the files below the folders given, those of a
                  subfolder at its place in the byte order
  --keep-dates    store each file's modification time as the entry's date
                  (MS-DOS local time, seconds rounded down to even; none for a
                  time outside 1980 to 2107); without it the date is none, as
                  the window writes it
  --level LEVEL   best (0), medium (1), fast (2) or none (3); default best
  -j, --jobs N    compress on N threads (default: one per core); the archive
                  is the same byte for byte whatever N is
  -v, --verbose   one line per file added, on standard error
  -q, --quiet     no warnings; errors are still told on standard error
)";

// RunDelete gives status 1 in two cases that differ on disk: when some NAMEs take entries and
// others do not, the entries taken are still deleted; when none does, the delete is abandoned
// before it writes.
constexpr std::string_view kDeleteHelp =
    R"(Remove from ARCHIVE every entry whose name equals one of the NAMEs byte for
byte, or matches one that holds "*", "?" or "[" (a shell-style pattern, ASCII
letter case ignored, "\" an ordinary character; quote it), and compact the
archive. Each NAME that takes no entry is reported and makes the exit status 1;
when none takes one, the archive is not touched. Give "--" before NAMEs that
begin with "-".

  -v, --verbose   one line per entry deleted, on standard error
)";

// RunExtract refuses -O together with -C, --overwrite, --each or --keep-dates, as each of those
// only has a meaning for files written to disk.
constexpr std::string_view kExtractHelp =
    R"(Extract files from the listing of the archives (merged when several are
given) into DIR: the files named after "--", or all files when no NAME is
given. A NAME holding "*", "?" or "[" is a shell-style pattern (ASCII letter
case ignored); any other matches exactly. NAMEs are converted from the locale's
character set to Windows-1252 before they are compared, and each file is written
under its name in the locale's character set; in a locale that is not UTF-8, a
name it cannot write is passed over. A NAME that takes no row is reported
and makes the exit status 1. Files
passed over (one of that name exists, what has that name is not a regular
file, or the name leads outside DIR) are reported one line each and do not
change the exit status. Each file is written whole in a folder of its own
inside DIR, then renamed to its name: links in DIR are replaced, never
followed, and a failure or Ctrl+C leaves no partial file.

  --overwrite     replace files and links that exist in DIR
  -C DIR          extract into DIR (default: the current folder), made with
                  its parents when missing
  --each          each archive on its own into DIR/NAME, NAME being the
                  archive's file name without its ending, made when missing;
                  two archives of one NAME are refused before anything is
                  written
  -O, --stdout    write the contents of the files to standard output, one
                  after the other in the listing's order, instead of to DIR;
                  nothing is written to disk
  --keep-dates    give each file written the entry's date as its
                  modification time, where the date is valid; without it,
                  and for an unknown date, the time of extraction
  -v, --verbose   one line per file extracted, on standard error
  -q, --quiet     no lines for files passed over; errors are still told
)";

// The three exit statuses told here are kSame, kDiffer and kTrouble in cli/DiffCommand.cpp, and
// the signs and the JSON words come from Sign and JsonChange there; keep them in step.
constexpr std::string_view kDiffHelp =
    R"(Compare archive A with archive B by the names the game looks up (ASCII letter
case ignored) and their decoded contents, and write one line per name that
differs: "- NAME" for a name only in A, "+ NAME" for one only in B, and
"* NAME" for one in both with other contents. The lines of A's names come in
its index order, then those only in B in B's. Names are shown as the table of
gzp list shows them. Of a name that several entries of one archive hold, the
first in index order is compared (the one the game and extraction take), and a
warning says so. Contents are compared as they are read, never held whole.
The exit status is 0 when the archives hold the same, 1 when they differ and 2
on trouble, as for diff(1).

  --json        one JSON array of objects {name, change}, change being
                "removed", "added" or "changed"
  -q, --quiet   no warnings; errors are still told on standard error
)";

constexpr std::string_view kVerifyHelp =
    R"(Check each archive without changing it: the signature; the index inside the
file; every data block inside the file; each block header agreeing with its
index entry; stored blocks 16 bytes longer than their contents; compressed
blocks decoding to exactly their original size; no two blocks sharing bytes.
Writes one line per problem, naming the entry, a warning line for each name
that several entries hold (ASCII letter case ignored: the game and extraction
take the first; not a problem), then a line with the count of entries and
problems. The exit status is 1 when a problem is found.
)";

// Callers name Arguments explicitly because they hold a shared_ptr to a non-const struct, from
// which the const parameter type could not be deduced. Several of them call ParseCommandLine
// inside this argument list. The order in which the arguments are evaluated does not matter there:
// args is only a pointer to the struct being filled, and the struct is not read until the command
// runs.
template <typename Arguments>
ParsedCommand Bound(bool parsed, std::shared_ptr<const Arguments> args,
                    int (*run)(const Arguments&, Console&)) {
  // An empty function stands for a request for help. Calling it would throw
  // std::bad_function_call.
  if (!parsed) return {};
  // The lambda holds its own shared_ptr, so the arguments outlive the parse function that made
  // them. std::function needs a copyable target, which a captured unique_ptr would not give.
  return [args, run](Console& console) { return run(*args, console); };
}

// CLI11 by default rejects a single-value option that is given twice. With this policy "--level
// fast --level none" is accepted and gives "none".
CLI::Option* LastValueWins(CLI::Option* option) {
  return option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// The App keeps references to the fields of *args, so the struct must exist before the flags are
// added, and the flags must be added before ParseCommandLine runs. For "--tsv a.gzp b.gzp --
// x.txt", tsv becomes true, archives holds the two paths and chosen holds x.txt. Each output flag
// is recorded on its own; they are not compared with each other here.
ParsedCommand ParseList(const std::vector<std::string>& words) {
  auto args = std::make_shared<ListArguments>();
  CLI::App app;
  app.add_flag("--tsv", args->tsv);
  app.add_flag("--json", args->json);
  app.add_flag("-1,--names", args->names);
  const bool parsed = ParseCommandLine(app, words, args->archives, &args->chosen);
  return Bound<ListArguments>(parsed, args, RunList);
}

// The operands are gathered whatever their number; this function does not count them. The --force
// flag may stand before or after the path, as it is matched by name and not by position.
ParsedCommand ParseNew(const std::vector<std::string>& words) {
  auto args = std::make_shared<NewArguments>();
  CLI::App app;
  app.add_flag("--force", args->force);
  return Bound<NewArguments>(ParseCommandLine(app, words, args->archives), args, RunNew);
}

// ARCHIVE and the FILEs share one list, since only their position tells them apart: the first
// operand is the archive. Level and jobs are bound to strings, so CLI11 neither converts nor
// checks them, and a word such as "--level 7" gets through this step. An option that is not given
// leaves the struct's initial value in place.
ParsedCommand ParseAdd(const std::vector<std::string>& words) {
  auto args = std::make_shared<AddArguments>();
  CLI::App app;
  app.add_flag("-v,--verbose", args->verbose);
  app.add_flag("-q,--quiet", args->quiet);
  app.add_flag("--replace", args->replace);
  app.add_flag("-r,--recursive", args->recursive);
  app.add_flag("--keep-dates", args->keepDates);
  LastValueWins(app.add_option("--level", args->level));
  // CLI11 fills the options in the order they are declared, so -j, declared last, wins.
  LastValueWins(app.add_option("--jobs", args->jobs));
  // Two separate options write the same field, one after the other. For "-j 2 --jobs 8", --jobs
  // stores "8" and then -j stores "2". Declared as one option with two spellings, they would
  // follow the order on the command line and give "8".
  LastValueWins(app.add_option("-j", args->jobs));
  return Bound<AddArguments>(ParseCommandLine(app, words, args->operands), args, RunAdd);
}

// No separate list is passed for words after "--", because the names may also come without it.
// RunDelete splits the operands itself: for "-v a.gzp x.txt" they are a.gzp and x.txt, the first
// being the archive and the rest names.
ParsedCommand ParseDelete(const std::vector<std::string>& words) {
  auto args = std::make_shared<DeleteArguments>();
  CLI::App app;
  app.add_flag("-v,--verbose", args->verbose);
  return Bound<DeleteArguments>(ParseCommandLine(app, words, args->operands), args, RunDelete);
}

// Names of entries are kept apart from archives only by "--": in "a.gzp x.txt" both words are
// operands and so both land in archives. RunExtract's hint about "--" is for that case.
ParsedCommand ParseExtract(const std::vector<std::string>& words) {
  auto args = std::make_shared<ExtractArguments>();
  CLI::App app;
  app.add_flag("-v,--verbose", args->verbose);
  app.add_flag("-q,--quiet", args->quiet);
  app.add_flag("--overwrite", args->overwrite);
  app.add_flag("-O,--stdout", args->toStdout);
  app.add_flag("--each", args->each);
  app.add_flag("--keep-dates", args->keepDates);
  // The field is an optional, so that leaving out -C differs from giving "-C .". Both extract into
  // the current folder, but only the second is refused together with -O.
  LastValueWins(app.add_option("-C", args->folder));
  const bool parsed = ParseCommandLine(app, words, args->archives, &args->names);
  return Bound<ExtractArguments>(parsed, args, RunExtract);
}

// The number of archives is checked in RunDiff and not here, so a UsageError can also come from
// calling the bound command, after parsing has succeeded.
ParsedCommand ParseDiff(const std::vector<std::string>& words) {
  auto args = std::make_shared<DiffArguments>();
  CLI::App app;
  app.add_flag("--json", args->json);
  app.add_flag("-q,--quiet", args->quiet);
  return Bound<DiffArguments>(ParseCommandLine(app, words, args->archives), args, RunDiff);
}

// The App has no options of its own but is still needed, since ParseCommandLine reads the words
// through it.
ParsedCommand ParseVerify(const std::vector<std::string>& words) {
  auto args = std::make_shared<VerifyArguments>();
  CLI::App app;
  return Bound<VerifyArguments>(ParseCommandLine(app, words, args->archives), args, RunVerify);
}

}  // namespace

// The table is built once, on the first call, and lives until the program ends, so callers may
// keep the reference. Its string_views point at literals, which live as long. The rows are filled
// by position in the order of Command's fields; the last one, changesFiles, is false unless a row
// says true. A new command needs a row here, a parse function and a Run function.
const std::vector<Command>& AllCommands() {
  static const std::vector<Command> kCommands = {
      {"list", "gzp list [--tsv | --json | -1] ARCHIVE... [-- NAME...]", kListHelp, ParseList},
      {"new", "gzp new [--force] ARCHIVE", kNewHelp, ParseNew},
      {"add",
       "gzp add [-v] [-q] [--replace] [-r] [--keep-dates] [--level best|medium|fast|none|0|1|2|3] "
       "[-j N] ARCHIVE "
       "FILE...",
       kAddHelp, ParseAdd, true},
      {"delete", "gzp delete [-v] ARCHIVE [--] NAME...", kDeleteHelp, ParseDelete, true},
      {"extract",
       "gzp extract [-v] [-q] [--overwrite] [--each] [--keep-dates] [-C DIR | -O] ARCHIVE... [-- "
       "NAME...]",
       kExtractHelp, ParseExtract, true},
      {"diff", "gzp diff [--json] [-q] A B", kDiffHelp, ParseDiff},
      {"verify", "gzp verify ARCHIVE...", kVerifyHelp, ParseVerify},
  };
  return kCommands;
}

}  // namespace quarvel::cli
