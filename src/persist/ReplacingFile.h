#pragma once

#include <fstream>
#include <ostream>
#include <string>

#include "core/String.h"

// A path as the C library takes it: NUL-terminated whatever the String's
// buffer; empty for a path that holds a NUL, which names no file.
std::string NativePath(const String& path);

// True for a file at the path that exists and holds nothing.
bool IsEmptyFile(const String& path);

// A file written so that it replaces the file at its path only once it is
// complete: the bytes go to a temporary file beside it, which Commit renames
// over the old one. A write that fails, or that is dropped before Commit,
// leaves the previous file whole and removes the temporary one.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // Abandons a file that was not committed.
    ~ReplacingFile();

    // Creates the temporary file in binary mode; false when it cannot be
    // created (a missing folder, no permission).
    bool Open(const String& targetPath);
    std::ostream& Stream() { return stream; }
    bool IsOpen() const { return open; }
    const String& TargetPath() const { return target; }

    // Why the last Open, or a write, the close or the rename of the file it
    // made, failed, in words for a log line.
    const char* FailureText() const;
    // Whether the system told why: a write the stream refused of itself, or
    // a file dropped unfinished, has no cause to name.
    bool FailureKnown() const { return error != 0; }

    // Finishes the file and puts it in place; false, with the old file left
    // as it was, when any write, the close or the rename failed.
    bool Commit();
    // Drops what was written.
    void Abandon();

    // True for the name of a temporary file (without folders), which is no
    // resource of its own.
    static bool IsTemporaryName(const char* fileName);
    // Seconds after which a temporary file nobody has touched has no writer
    // left: a file is written and put in place within moments, and a day
    // outlasts a writer held up on its way and the clocks of a network
    // disk and of this machine running apart.
    static constexpr int64_t kWriterlessAge = 24 * 60 * 60;
    // Removes the temporary files that writes of the target path left when
    // they were cut off (a killed process), as no later write takes them
    // over; the count removed. When other processes may be writing the path
    // meanwhile (their names tell no owner), only those untouched for
    // kWriterlessAge go.
    static int32_t RemoveLeftovers(const String& targetPath, bool othersMayWrite);

private:
    // The temporary file's buffer, which keeps the system's error number of
    // the first write, flush or close that fails: the stream's state says
    // only that one did, and later calls may change errno meanwhile.
    class Buffer : public std::filebuf {
    public:
        void Keep(int number) {
            if (error == 0) {
                error = number;
            }
        }
        int error = 0;

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int sync() override;
    };

    Buffer buffer;
    std::ostream stream{&buffer};
    String target;
    String temporary;
    bool open = false;
    // The system's error number of the last failure: of Open, or of the
    // file it made.
    int error = 0;
};
