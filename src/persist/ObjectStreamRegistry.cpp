// The registry of translators by file extension and the ways of making a
// stream for a resource or a file.
#include "core/Console.h"
#include "persist/StreamTranslator.h"
#include "persist/Resource.h"

namespace {

struct Translator {
    StreamTranslator::Factory factory;
    String extension;
};

// While this is set, both CreateResource forms and CreateNamed hand their request to it and return
// its answer as it is. Create and OpenWithTranslator don't look at it.
StreamTranslator::Opener opener = nullptr;

// Made on first use (translators register from static initialisers) and
// never destroyed.
Array<Translator>& Registry() {
    static Array<Translator>* translators = new Array<Translator>;
    return *translators;
}

}  // namespace

bool StreamTranslator::RegisterTranslator(Factory factory, const char* extension) {
    if (!factory) {
        return false;
    }
    Registry().Append(Translator{factory, String::Wrap(extension)});
    return true;
}

void StreamTranslator::UnregisterTranslator(Factory factory, const char* extension) {
    Array<Translator>& translators = Registry();
    // The search runs from the end, so of two equal registrations the newer goes, and one call
    // removes one entry.
    for (int32_t i = translators.Count() - 1; i >= 0; --i) {
        if (translators[i].factory == factory && translators[i].extension.EqualsText(extension)) {
            translators.RemoveAt(i);
            return;
        }
    }
}

// Only the ending of the name is compared and no factory runs, so true doesn't promise that a
// stream can be opened.
bool StreamTranslator::HasTranslator(const String& name) {
    for (const Translator& translator : Registry()) {
        if (name.EndsWithNoCase(translator.extension)) {
            return true;
        }
    }
    return false;
}

// The ending of text picks the translator, while filePath is what gets opened. The newest
// registration is tried first, and when its Open fails the next older one with a matching ending
// gets a fresh stream.
Ref<StreamTranslator> StreamTranslator::OpenWithTranslator(const String& text, const String& filePath, uint32_t newMode) {
    const Array<Translator>& translators = Registry();
    bool handled = false;
    for (int32_t i = translators.Count() - 1; i >= 0; --i) {
        if (!text.EndsWithNoCase(translators[i].extension)) {
            continue;
        }
        Ref<StreamTranslator> stream = translators[i].factory();
        if (!stream) {
            continue;
        }
        // Set only once a factory has made a stream: if each matching factory returns null, the
        // message is that no translator handles the type.
        handled = true;
        // The mode must be in place before Open runs, so that Open can tell reading from writing.
        // The path is set only on success.
        stream->mode = newMode;
        if (stream->Open(filePath)) {
            stream->path = filePath;
            return stream;
        }
        // A refusal ends the whole search, so older translators for the same ending don't get to
        // try the file.
        if (stream->refused) {
            // Open said why.
            return Ref<StreamTranslator>();
        }
    }
    if (handled && (newMode & kWrite)) {
        // Each translator's Open said why it could not create the file.
    } else if (handled) {
        Log() << "**ERR** " << "ObjectStream::Create: Unable to read file " << (filePath.IsEmpty() ? text : filePath)
              << EndLine;
    } else {
        Log() << "**ERR** " << "ObjectStream::Create: No registered translator handles file type " << text << EndLine;
    }
    return Ref<StreamTranslator>();
}

Ref<StreamTranslator> StreamTranslator::Create(Resource& record) {
    if (!(record.mode & kWrite)) {
        if (!record.resolved) {
            record.Resolve();
        }
        // The size is meaningful only after Resolve. A resource with nothing to read gives null
        // without a message here, unlike a failed open.
        if (record.size < 1) {
            return Ref<StreamTranslator>();
        }
    }
    if (!record.resolved) {
        record.Resolve();
    }
    // A write with nowhere to go is reported by the name asked for.
    const String& text = record.path.IsEmpty() ? record.Name() : record.path;
    return OpenWithTranslator(text, record.path, record.mode);
}

void StreamTranslator::SetOpener(Opener newOpener) {
    opener = newOpener;
}

Ref<StreamTranslator> StreamTranslator::CreateResource(const String& kind, const String& name, uint32_t newMode) {
    if (opener) {
        return opener(kind, name, newMode, false);
    }
    // Kinds are compared with their closing slash, so "Abc" and "Abc/" find the same kind.
    const String folder = kind.EndsWith(String::Wrap("/")) ? kind : kind + "/";
    for (int32_t i = ResourceKind::Count() - 1; i > 0; --i) {
        if (ResourceKind::At(i)->GetName().Equals(folder)) {
            Resource record(ResourceKind::At(i), newMode, name);
            return Create(record);
        }
    }
    Log() << "**ERR** " << "ObjectStream::Create: No resource kind " << kind << EndLine;
    return Ref<StreamTranslator>();
}

Ref<StreamTranslator> StreamTranslator::CreateResource(Resource& record) {
    if (opener) {
        const String& folder = record.kind->GetName();
        // The opener gets the kind without its slash, the reverse of what the lookup by kind name
        // does.
        const bool slash = folder.EndsWith(String::Wrap("/"));
        return opener(slash ? folder.SubString(0, folder.Length() - 1) : folder, record.name, record.mode, false);
    }
    return Create(record);
}

Ref<StreamTranslator> StreamTranslator::CreateNamed(const String& name, uint32_t newMode, bool nameIsPath) {
    if (opener) {
        return opener(String(), name, newMode, nameIsPath);
    }
    String filePath = name;
    // Only a mode of exactly kRead searches the resource kinds; with any other bit set the name
    // itself serves as the path. The first kind with a non-empty match wins, in the order listed.
    if (!nameIsPath && newMode == kRead) {
        ResourceKind* const kinds[] = {&ResourceKind::Objects, &ResourceKind::Maps, &ResourceKind::Games};
        filePath = String();
        for (ResourceKind* kind : kinds) {
            Resource lookup(kind, Resource::kRead, name);
            lookup.Resolve();
            if (lookup.size > 0) {
                filePath = lookup.path;
                break;
            }
        }
        if (filePath.IsEmpty()) {
            Log() << "**ERR** " << "ObjectStream::Create: Unable to locate resource " << name << EndLine;
            return Ref<StreamTranslator>();
        }
    }
    // The translator is picked by the name asked for, not by the path that was found.
    return OpenWithTranslator(name, filePath, newMode);
}
