#include "persist/StreamTranslator.h"

#include <ostream>
#include <sstream>
#include <string>

#include "core/ByteBuffer.h"
#include "core/Console.h"
#include "core/FileBuffer.h"
#include "object/Object.h"
#include "object/Property.h"
#include "persist/ReplacingFile.h"

StreamTranslator::~StreamTranslator() {
    // An unfinished file is dropped: the old one stays as it was.
    delete file;
}

void StreamTranslator::SetOutput(std::ostream* stream, uint32_t newMode) {
    mode = newMode;
    output = stream;
}

bool StreamTranslator::OpenBuffer(ByteBuffer* data, uint32_t newMode) {
    depth = 0;
    tooDeep = false;
    fileRootAhead = false;
    buffer = data;
    mode = newMode;
    cursor = data ? data->Data() : nullptr;
    return cursor != nullptr;
}

bool StreamTranslator::Open(const String& filePath) {
    if (mode & kWrite) {
        delete file;
        file = new ReplacingFile;
        if (!file->Open(filePath)) {
            Log() << "**ERR** " << "ObjectStream::Open: Unable to create file " << filePath << ": "
                  << file->FailureText() << EndLine;
            delete file;
            file = nullptr;
            return false;
        }
        output = &file->Stream();
        return true;
    }
    FileBuffer whole;
    if (whole.Load(NativePath(filePath).c_str()) <= 0) {
        return false;
    }
    // Half a file is no file: what a damaged one would give is refused whole.
    const String damage = whole.GetBuffer() ? Damage(*whole.GetBuffer()) : String();
    if (!damage.IsEmpty()) {
        Log() << "**ERR** " << "ObjectStream::Open: Refusing " << filePath << ": " << damage << EndLine;
        refused = true;
        return false;
    }
    if (!OpenBuffer(whole.GetBuffer(), kRead)) {
        return false;
    }
    fileRootAhead = true;
    return true;
}

int64_t StreamTranslator::ReadInto(Object* object) {
    if (!object) {
        return 0;
    }
    BeginCounting();
    fileRootAhead = false;
    BindObject(object, false);
    object->Serialise(this, nullptr, nullptr);
    LeaveElement();
    EndRoot();
    ResolveDeferred();
    forwardReferences.Clear();
    pendingConnections.Clear();
    return EndCounting(false, true);
}

void StreamTranslator::BeginCounting() {
    if (readLevels++ > 0) {
        return;
    }
    errorMark = Log().ErrorLines();
    claimedMark = claimedErrorLines;
}

int64_t StreamTranslator::EndCounting(bool closingLine, bool gaveObject) {
    if (--readLevels > 0) {
        return 0;
    }
    // Lines that files read on the way claimed, their closing lines with
    // them, are theirs.
    const int64_t counted = Log().ErrorLines() - errorMark - (claimedErrorLines - claimedMark);
    errorLinesRead = counted;
    // The lines do not say which file they are about. A read refused for
    // its depth gave nothing and named the file already.
    if (closingLine && counted > 0 && !path.IsEmpty() && !ReadTooDeep()) {
        Log() << "**ERR** " << "ObjectStream::ReadObject read " << (gaveObject ? "" : "nothing from ") << path
              << (gaveObject ? " only in part (" : " (") << counted << (counted == 1 ? " error line" : " error lines")
              << " while reading it)" << EndLine;
    }
    // Every line written during this read, its closing line too, is this
    // file's: a file that read it on the way leaves them out.
    claimedErrorLines = claimedMark + (Log().ErrorLines() - errorMark);
    return counted;
}

bool StreamTranslator::CopyFrom(StreamTranslator* source) {
    if (!source) {
        return false;
    }
    ++LoadingDepth;
    const Ref<Object> object = source->ReadObject(Property::Empty());
    --LoadingDepth;
    if (!object) {
        return false;
    }
    WriteObject(object);
    Close();
    return !WriteFailed();
}

void StreamTranslator::Close() {
    if (output && output->good()) {
        output->flush();
    }
    if (!file || !file->IsOpen()) {
        return;
    }
    // A refused tree leaves a file no reader may take: the old one stays.
    if (fileFailed || (output && !output->good())) {
        file->Abandon();
        fileFailed = true;
    } else if (!file->Commit()) {
        fileFailed = true;
    }
    if (fileFailed) {
        // Named as a file that cannot be created is, when the system said why.
        Console& line = Log() << "**ERR** " << "ObjectStream::Close: Unable to write file " << file->TargetPath();
        if (file->FailureKnown()) {
            line << ": " << file->FailureText();
        }
        line << EndLine;
    }
}

bool StreamTranslator::Level::Enter(const char* operation) {
    if (stream.tooDeep || stream.depth >= kMaxDepth) {
        stream.RefuseDepth(operation);
        return false;
    }
    ++stream.depth;
    entered = true;
    return true;
}

void StreamTranslator::RefuseDepth(const char* operation) {
    if (!tooDeep && !writingRoot) {
        Log() << "**ERR** " << operation << " Objects nested deeper than " << kMaxDepth << " levels"
              << (path.IsEmpty() ? String() : " in " + path) << EndLine;
    }
    tooDeep = true;
}

void StreamTranslator::WriteWithinLimit(Object* root, const char* operation) {
    if (!root) {
        return;
    }
    if (writingRoot || !KeepsDepthLimit()) {
        WriteRoot(root);
        return;
    }
    writingRoot = true;
    tooDeep = false;
    std::ostream* const target = output;
    std::ostringstream held;
    const bool holding = output && !(file && output == &file->Stream());
    if (holding) {
        const int64_t start = Tell();
        heldBase = start < 0 ? 0 : start;
        output = &held;
    }
    WriteRoot(root);
    output = target;
    writingRoot = false;
    heldBase = 0;
    if (tooDeep) {
        tooDeep = false;
        Log() << "**ERR** " << operation << " Objects nested deeper than " << kMaxDepth
              << " levels: nothing written" << (path.IsEmpty() ? String() : " to " + path) << EndLine;
        fileFailed = true;
        return;
    }
    if (holding) {
        const std::string bytes = held.str();
        target->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

bool StreamTranslator::WriteFailed() const {
    return fileFailed || (output && !output->good());
}

void StreamTranslator::Seek(int64_t position) {
    if (!buffer) {
        return;
    }
    // Offsets come from files: one outside the data must not lead a reader
    // past it.
    const int64_t length = buffer->Length();
    cursor = buffer->Data() + (position < 0 ? 0 : position > length ? length : position);
}

void StreamTranslator::GetObjectTable(Ref<ObjectTable>& handle) {
    if (!objects) {
        objects = new ObjectTable;
    }
    handle = objects;
}

void StreamTranslator::SetObjectTable(ObjectTable* table) {
    objects = table;
}

int64_t StreamTranslator::Tell() const {
    if (output) {
        return output->fail() ? -1 : static_cast<int64_t>(output->tellp());
    }
    return buffer && cursor ? cursor - buffer->Data() : 0;
}

