// The machine's instructions away from the hot path. Each works on the
// machine's own instruction offset (already past the opcode) and stack top;
// 1 ends the slice.
#include <cstring>

#include "object/Clock.h"
#include "core/FloatBits.h"
#include "core/Console.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Vector.h"
#include "script/ScriptTypes.h"
#include "script/ScriptValues.h"
#include "script/VirtualMachine.h"

namespace {

// Reals lie on the stack as raw bit patterns, so the words are reinterpreted, not converted from
// integers. x is the lowest word and z the one nearest the top.
Vector VectorAt(const uint32_t* w) {
    return Vector{RealOfBits(w[0]), RealOfBits(w[1]), RealOfBits(w[2])};
}

void PutVector(uint32_t* w, const Vector& v) {
    w[0] = BitsOfReal(v.x);
    w[1] = BitsOfReal(v.y);
    w[2] = BitsOfReal(v.z);
}

// Callers make sure of four words only, so the struct must stay 16 bytes, with its fields in stack
// order.
Quaternion QuaternionAt(const uint32_t* w) {
    Quaternion q;
    std::memcpy(&q, w, sizeof(q));
    return q;
}

// The index counts handles of four bytes and isn't checked here: callers keep it below Length() /
// 4.
uint32_t HandleAt(const ByteBuffer* buffer, int32_t i) {
    uint32_t h = 0;
    std::memcpy(&h, buffer->Data() + i * 4, 4);
    return h;
}

// Neither the overwritten handle nor the new one has its references changed, and the buffer's
// length stays as it was. Callers move or release the references and set the length themselves.
void PutHandle(ByteBuffer* buffer, int32_t i, uint32_t h) {
    std::memcpy(buffer->Data() + i * 4, &h, 4);
}

// A buffer of handles with room for one more, replacing the one the word
// names when it is full (its handles, and their references, move along).
ByteBuffer* RoomForOne(uint32_t& word) {
    // A null word counts as an empty array, so the first append makes a buffer with room for one
    // handle.
    ByteBuffer* buffer = ScriptHandles::GetBuffer(word);
    const int32_t length = buffer ? buffer->Length() : 0;
    if (buffer && buffer->Capacity() >= length + 4) {
        return buffer;
    }
    ByteBuffer* grown = ScriptValues::GrownArray(length, length + 4);
    grown->AddRef();
    if (buffer) {
        std::memcpy(grown->Data(), buffer->Data(), static_cast<size_t>(length));
        grown->SetLength(length);
        // If this was the only reference, the old buffer is about to go and its handles'
        // references pass to the copy, so it is emptied first. If others still use it, both
        // buffers name the same handles and the copy must take references of its own.
        if (buffer->GetRefCount() == 1) {
            buffer->SetLength(0);
        } else {
            for (int32_t i = 0; i < length / 4; ++i) {
                ScriptHandles::AddRef(HandleAt(grown, i));
            }
        }
        buffer->Release();
    }
    // The caller's word now names the new buffer and owns the reference taken above. A pointer to
    // the old buffer fetched before the call must not be used afterwards.
    word = ScriptHandles::OfBuffer(grown);
    return grown;
}

// Handles are compared as plain words and the first match wins. A null buffer gives -1, and
// searching for 0 finds a null entry.
int32_t FindHandle(const ByteBuffer* buffer, uint32_t h) {
    const int32_t n = buffer ? buffer->Length() / 4 : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (HandleAt(buffer, i) == h) {
            return i;
        }
    }
    return -1;
}

String IndexFault(int32_t index, int32_t count) {
    return "Script array index " + String::FromInteger(index, 10) + " out of range " + String::FromInteger(count, 10);
}

}  // namespace

// Turns a byte operand into a stack address: zero and up counts from the bottom, where the globals
// lie, and negative counts back from the top. Operand 8 is word 2; operand -12 with top at 10 is
// word 7. The top is the one at the time of the call, so an instruction that pops first has its
// negative offsets counted from the lowered top.
uint32_t* VirtualMachine::Variable(int32_t operand, int32_t words) {
    const int32_t i = operand >= 0 ? operand / 4 : top + operand / 4;
    // Offsets from the bottom may reach only the globals, and never past the live stack. Negative
    // ones are bounded by the top alone.
    const int32_t limit = operand >= 0 && GlobalLimit() < top ? GlobalLimit() : top;
    // The whole span of words must fit, not just its first. The mask also turns away offsets such
    // as -6, which the division would otherwise round to a neighbouring word.
    if ((operand & 3) || i < 0 || i + words > limit) {
        Terminate("Script variable offset out of range");
        return nullptr;
    }
    return &stack[i];
}

// The operand names the variable that holds the array, and the result points into that array's
// buffer. It is good only while the buffer stays in place, so callers use it at once.
uint32_t* VirtualMachine::Element(int32_t operand, int32_t index, int32_t elementWords) {
    const uint32_t* array = Variable(operand, 1);
    if (!array) {
        return nullptr;
    }
    ByteBuffer* buffer = ScriptHandles::GetBuffer(*array);
    // A null array has no elements, so every index faults. With elements of three words, 24 bytes
    // make two elements, and index 1 begins at word 3 of the data.
    const int32_t count = buffer ? buffer->Length() / (4 * elementWords) : 0;
    if (index < 0 || index >= count) {
        Terminate(IndexFault(index, count));
        return nullptr;
    }
    return reinterpret_cast<uint32_t*>(buffer->Data()) + index * elementWords;
}

int32_t VirtualMachine::SlowOp(uint32_t op) {
    // Keeps the place of the first operand, since a case may move ip before it has read its
    // operands.
    const int32_t at = ip;
    switch (op) {
    case Op::kReturn: {
        ip = at + 8;
        // Two operands: the bytes of locals to drop, then a link to the unwind list. The drop must
        // come first, because it leaves the dropped words readable just above the top, where the
        // list finds the references to release.
        if (!Drop(static_cast<int32_t>(Operand(at))) || !FollowUnwind(at + 4, true)) {
            return 1;
        }
        // A handler's Return finds its own return word on top: anything
        // else would return into the values below its frame.
        if (frameCount > 0 && frames[frameCount - 1].at != top - 1) {
            Terminate("Script stack out of balance at a handler's return");
            return 1;
        }
        // The main code's Return: its globals may stay for the handlers.
        if (frameCount == 0 || top <= 1) {
            EndScript();
            return 1;
        }
        // The return word and its frame go together, which keeps the check above true for the next
        // handler out.
        const uint32_t back = stack[--top];
        const HandlerFrame frame = frames[--frameCount];
        // Tested before the range check, so that the marker isn't taken for an offset in the code.
        if (back == kEndedReturn && frame.at >= 0) {
            return 1;
        }
        // The word is compared unsigned, so one that would be negative as an offset fails as well.
        if (back >= static_cast<uint32_t>(code->CodeSize())) {
            Terminate("Script return offset out of range");
            return 1;
        }
        ip = static_cast<int32_t>(back);
        // The handler interrupted a blocking call that was waiting. The word now on top tells
        // whether the wait goes on: anything but zero suspends the machine again.
        if (frame.resumesCall) {
            if (!Need(1)) {
                return 1;
            }
            if (stack[top - 1] != 0) {
                // The reply has not come yet.
                suspended = true;
                return 1;
            }
            // With a type, only the status word is popped and the word under it stays as the
            // call's result. With type 0 there is no result, so that word goes too.
            const uint32_t type = Operand(ip);
            top -= type ? 1 : 2;
            if (top < 0) {
                Terminate("Script stack underflow");
                return 1;
            }
            // The second word is a distance measured from the first, so it is read before ip
            // moves.
            ip += static_cast<int32_t>(Operand(ip + 4));
            return 0;
        }
        // A nested frame ends the slice here. Any other goes straight on at the offset it returned
        // to.
        return frame.nested ? 1 : 0;
    }
    case Op::kSwitch: {
        if (!Need(1)) {
            return 1;
        }
        const int32_t i = static_cast<int32_t>(stack[--top]);
        // The table's first word serves twice: it is the jump for index 0 and, as that code begins
        // right after the table, the table's size in bytes. If it holds 12 there are three
        // entries, and index 2 jumps by the word at at + 8, counted from the table's start.
        const int32_t tableBytes = static_cast<int32_t>(Operand(at));
        const int32_t count = tableBytes / 4;
        if (i < 0 || i >= count || tableBytes > code->CodeSize() - at) {
            Terminate("Script switch index " + String::FromInteger(i, 10) + " out of range " +
                      String::FromInteger(count, 10));
            return 1;
        }
        ip = at + static_cast<int32_t>(Operand(at + 4 * i));
        return 0;
    }
    case Op::kCallBlocking:
        return CallBlocking(at);
    case Op::kYield:
    case Op::kEndInit:
        if (!(flags & MachineFlag::kYieldAtYieldPoints)) {
            return 0;
        }
        // Steps back over the opcode's four bytes, so the next slice meets this same instruction
        // again. It is passed only once the flag is off.
        ip = at - 4;
        if (!(flags & MachineFlag::kPaused)) {
            Resume();
        }
        return 1;
    case Op::kUnwind:
        return FollowUnwind(at, false) ? 0 : 1;
    case Op::kPushObject: {
        const uint32_t h = Operand(at);
        ip = at + 4;
        if (!Room(1)) {
            return 1;
        }
        // The handle in the code may name nothing any more. The script then gets an untagged null,
        // and the log has a line unless the handle was 0 to begin with.
        Object* object = ScriptHandles::GetObject(h);
        if (object) {
            object->AddRef();
            Push(h, ScriptType::kObject);
        } else {
            if (h) {
                Log() << "No Node or Object called \"" << String::FromInteger(static_cast<int32_t>(h), 0) << "\""
                      << EndLine;
            }
            Push(0, 0);
        }
        return 0;
    }
    case Op::kPushString: {
        // The length is read only when the whole header lies inside the code. Otherwise -1 leads
        // to the same fault as a bad length.
        const int32_t length = at <= code->CodeSize() - VMCode::kLiteralHeader
                                   ? static_cast<int32_t>(Operand(at + 12))
                                   : -1;
        // The limit is found by subtracting from the code's size, so a huge length can't overflow
        // a sum and slip through.
        if (length < 0 || length > code->CodeSize() - VMCode::kLiteralHeader - at) {
            Terminate("Script literal runs past the code");
            return 1;
        }
        if (!Room(1)) {
            return 1;
        }
        const uint32_t h = Operand(at);
        ScriptHandles::AddRef(h);
        Push(h, ScriptHandles::GetBuffer(h) ? ScriptType::kString : 0);
        // Skips the header and the text, padded to whole words with at least one byte after the
        // text: a length of 3 takes 4 bytes, and lengths of 4 and 5 both take 8.
        ip = at + VMCode::kLiteralHeader + ((length + 4) & ~3);
        return 0;
    }
    case Op::kPushElem4:
    case Op::kPushElemRef: {
        ip = at + 4;
        if (!Need(1)) {
            return 1;
        }
        const int32_t index = static_cast<int32_t>(stack[--top]);
        const uint32_t* element = Element(static_cast<int32_t>(Operand(at)), index, 1);
        if (!element) {
            return 1;
        }
        const uint32_t w = *element;
        // Elements carry no tags, so the reference form works out the tag from the handle itself
        // and takes a reference for the stack. The plain form pushes a bare word that will not be
        // released.
        if (op == Op::kPushElemRef) {
            ScriptHandles::AddRef(w);
            Push(w, TagOf(w));
        } else {
            Push(w, 0);
        }
        return 0;
    }
    case Op::kPushVarRef: {
        ip = at + 4;
        const uint32_t* variable = Variable(static_cast<int32_t>(Operand(at)), 1);
        if (!variable || !Room(1)) {
            return 1;
        }
        const uint32_t w = *variable;
        // A variable without a tag is judged by its word, so a handle in it still gets a reference
        // for the pushed copy.
        const uint8_t tag = tags[variable - stack] ? tags[variable - stack] : TagOf(w);
        if (tag) {
            ScriptHandles::AddRef(w);
        }
        Push(w, tag);
        return 0;
    }
    case Op::kPushVar12:
    case Op::kPushVar16: {
        const int32_t n = op == Op::kPushVar12 ? 3 : 4;
        ip = at + 4;
        const uint32_t* variable = Variable(static_cast<int32_t>(Operand(at)), n);
        if (!variable || !Room(n)) {
            return 1;
        }
        // The source ends at or below the old top, so the pushes can't overwrite words still to be
        // read.
        for (int32_t k = 0; k < n; ++k) {
            Push(variable[k], 0);
        }
        return 0;
    }
    case Op::kPushElem12:
    case Op::kPushElem16: {
        const int32_t n = op == Op::kPushElem12 ? 3 : 4;
        ip = at + 4;
        if (!Need(1)) {
            return 1;
        }
        const int32_t index = static_cast<int32_t>(stack[--top]);
        const uint32_t* element = Element(static_cast<int32_t>(Operand(at)), index, n);
        if (!element || !Room(n)) {
            return 1;
        }
        for (int32_t k = 0; k < n; ++k) {
            Push(element[k], 0);
        }
        return 0;
    }
    case Op::kStoreElem4:
        return StoreElem4(at);
    case Op::kStoreVarRef:
    case Op::kStoreVarStringArray: {
        ip = at + 4;
        if (!Need(1)) {
            return 1;
        }
        const uint32_t v = stack[--top];
        // Popping leaves the slot's tag in place, and it is read here before anything else can use
        // the slot.
        uint8_t vt = tags[top];
        uint32_t* variable = Variable(static_cast<int32_t>(Operand(at)), 1);
        if (!variable) {
            // The value is already off the stack, so its reference must be dropped here or nothing
            // would ever release it.
            ReleaseValue(v, vt);
            return 1;
        }
        // This form stores a string array whatever the value was tagged as, so that its later
        // release treats it as one. A null keeps the tag it came with.
        if (op == Op::kStoreVarStringArray && v) {
            vt = ScriptType::kStringArray;
        }
        const int32_t i = static_cast<int32_t>(variable - stack);
        // The new value is in place before the old one is released, so whatever the release sets
        // off finds the variable whole.
        const uint32_t old = stack[i];
        const uint8_t oldTag = tags[i];
        stack[i] = v;
        tags[i] = vt;
        if (oldTag) {
            ReleaseValue(old, op == Op::kStoreVarStringArray ? ScriptType::kStringArray : oldTag);
        }
        return 0;
    }
    case Op::kStoreElemRef: {
        ip = at + 4;
        if (!Need(2)) {
            return 1;
        }
        // The index lies on top and the value below it. The tag read after the second pop is
        // therefore the value's, and the value's reference passes to the array.
        const int32_t index = static_cast<int32_t>(stack[--top]);
        const uint32_t v = stack[--top];
        const uint8_t vt = tags[top];
        uint32_t* element = Element(static_cast<int32_t>(Operand(at)), index, 1);
        if (!element) {
            ReleaseValue(v, vt);
            return 1;
        }
        const uint32_t old = *element;
        *element = v;
        ScriptHandles::Release(old);
        return 0;
    }
    case Op::kStoreVar12:
    case Op::kStoreVar16: {
        const int32_t n = op == Op::kStoreVar12 ? 3 : 4;
        ip = at + 4;
        if (!Need(n)) {
            return 1;
        }
        top -= n;
        uint32_t* variable = Variable(static_cast<int32_t>(Operand(at)), n);
        if (!variable) {
            return 1;
        }
        // The address was checked against the lowered top, so the variable lies wholly below the
        // popped words.
        std::memmove(variable, &stack[top], static_cast<size_t>(n) * 4);
        return 0;
    }
    case Op::kStoreElem12:
    case Op::kStoreElem16: {
        const int32_t n = op == Op::kStoreElem12 ? 3 : 4;
        ip = at + 4;
        if (!Need(n + 1)) {
            return 1;
        }
        const int32_t index = static_cast<int32_t>(stack[--top]);
        top -= n;
        uint32_t* element = Element(static_cast<int32_t>(Operand(at)), index, n);
        if (!element) {
            return 1;
        }
        std::memcpy(element, &stack[top], static_cast<size_t>(n) * 4);
        return 0;
    }
    case Op::kAddVector:
    case Op::kSubVector: {
        if (!Need(6)) {
            return 1;
        }
        // The upper vector stays readable above the lowered top while the result replaces the
        // lower one. Subtraction takes the upper from the lower.
        top -= 3;
        uint32_t* u = &stack[top - 3];
        const uint32_t* v = &stack[top];
        for (int32_t k = 0; k < 3; ++k) {
            u[k] = BitsOfReal(op == Op::kAddVector ? RealOfBits(u[k]) + RealOfBits(v[k]) : RealOfBits(u[k]) - RealOfBits(v[k]));
        }
        return 0;
    }
    case Op::kScaleVector: {
        if (!Need(4)) {
            return 1;
        }
        const float r = RealOfBits(stack[--top]);
        for (int32_t k = 1; k <= 3; ++k) {
            stack[top - k] = BitsOfReal(RealOfBits(stack[top - k]) * r);
        }
        return 0;
    }
    case Op::kRotateVector: {
        if (!Need(7)) {
            return 1;
        }
        // The rotation lies on top and the vector beneath it. The result goes into a separate
        // vector first and then replaces the old one in place.
        top -= 4;
        const Quaternion q = QuaternionAt(&stack[top]);
        Matrix3 m;
        q.ToMatrix3(m);
        Vector out;
        m.Transform(VectorAt(&stack[top - 3]), out);
        PutVector(&stack[top - 3], out);
        return 0;
    }
    case Op::kComposeRotation:
    case Op::kComposeInverseRotation: {
        if (!Need(8)) {
            return 1;
        }
        top -= 4;
        Quaternion b = QuaternionAt(&stack[top]);
        // For a unit quaternion, turning the sign of w alone gives the inverse rotation: it is the
        // conjugate with all four signs flipped, and a quaternion and its negative turn alike.
        if (op == Op::kComposeInverseRotation) {
            b.w = -b.w;
        }
        // The lower operand is multiplied by the upper one and the product takes its place. The
        // order matters, since rotations don't commute.
        Quaternion a = QuaternionAt(&stack[top - 4]);
        a.MultiplyInPlace(b);
        std::memcpy(&stack[top - 4], &a, sizeof(a));
        return 0;
    }
    case Op::kConcatString: {
        if (!Need(2)) {
            return 1;
        }
        // The right-hand operand was pushed last, so it comes off first.
        const String b = ScriptValues::TakeString(stack[--top]);
        const String a = ScriptValues::TakeString(stack[--top]);
        const String joined = a.IsEmpty() ? b : b.IsEmpty() ? a : a + b;
        const uint32_t h = ScriptValues::HoldString(joined);
        // A zero handle is pushed without a tag, so that nothing is released for it later.
        Push(h, h ? ScriptType::kString : 0);
        return 0;
    }
    case Op::kConcatArray: {
        if (!Need(2)) {
            return 1;
        }
        const uint32_t b = stack[--top];
        const uint32_t a = stack[--top];
        ByteBuffer* ba = ScriptHandles::GetBuffer(a);
        ByteBuffer* bb = ScriptHandles::GetBuffer(b);
        if (!ba || !bb) {
            // A null operand gives the other.
            const uint32_t kept = ba ? a : b;
            // The operand that isn't kept is released, while the kept one's reference passes to
            // the word pushed next. Two nulls leave an untagged null.
            ReleaseValue(ba ? b : a, ScriptType::kStringArray);
            Push(kept, kept ? ScriptType::kStringArray : 0);
            return 0;
        }
        const int32_t la = ba->Length();
        const int32_t lb = bb->Length();
        if (la + lb > ByteBuffer::kMaxSize / 2) {
            // Both operands are off the stack already, so they are released before the fault ends
            // the run.
            ReleaseValue(a, ScriptType::kStringArray);
            ReleaseValue(b, ScriptType::kStringArray);
            Terminate("Script array too long");
            return 1;
        }
        ByteBuffer* joined = ByteBuffer::Allocate(la + lb, false);
        std::memcpy(joined->Data(), ba->Data(), static_cast<size_t>(la));
        std::memcpy(joined->Data() + la, bb->Data(), static_cast<size_t>(lb));
        joined->SetLength(la + lb);
        joined->AddRef();
        // The new array takes its own references before the operands go. In the other order, an
        // entry held only by an operand could be gone before it was counted here.
        for (int32_t i = 0; i < (la + lb) / 4; ++i) {
            ScriptHandles::AddRef(HandleAt(joined, i));
        }
        ReleaseValue(a, ScriptType::kStringArray);
        ReleaseValue(b, ScriptType::kStringArray);
        Push(ScriptHandles::OfBuffer(joined), ScriptType::kStringArray);
        return 0;
    }
    case Op::kArrayLength:
    case Op::kStringArrayLength: {
        ip = at + 4;
        if (!Need(1)) {
            return 1;
        }
        const int32_t size = static_cast<int32_t>(Operand(at));
        const uint32_t w = stack[--top];
        const uint8_t tag = tags[top];
        const ByteBuffer* buffer = ScriptHandles::GetBuffer(w);
        // The operand is the element's size in bytes: 36 bytes of 12-byte elements count as 3. The
        // count is taken before the release, which may free the buffer.
        const int32_t n = buffer ? buffer->Length() / (size > 0 ? size : 1) : 0;
        ReleaseValue(w, op == Op::kStringArrayLength ? ScriptType::kStringArray : tag ? tag : ScriptType::kString);
        Push(static_cast<uint32_t>(n), 0);
        return 0;
    }
    case Op::kAddUniqueObject:
    case Op::kAppendObject: {
        if (!Need(2)) {
            return 1;
        }
        const uint32_t o = stack[--top];
        // The array stays on the stack as the result. It is held by reference because making room
        // may put another handle in that word.
        uint32_t& array = stack[top - 1];
        if (op == Op::kAddUniqueObject && FindHandle(ScriptHandles::GetBuffer(array), o) >= 0) {
            ReleaseValue(o, ScriptType::kObject);
            return 0;
        }
        ByteBuffer* buffer = RoomForOne(array);
        // A null array has no tag, so the word gets one now that it names a buffer.
        tags[top - 1] = ScriptType::kObjectArray;
        const int32_t n = buffer->Length() / 4;
        // The popped reference moves into the array.
        PutHandle(buffer, n, ScriptHandles::GetObject(o) ? o : 0);
        if (!ScriptHandles::GetObject(o)) {
            ReleaseValue(o, ScriptType::kObject);
        }
        // The length grows only after the new slot is filled, so the array never counts an unset
        // entry.
        buffer->SetLength((n + 1) * 4);
        return 0;
    }
    case Op::kRemoveObject: {
        if (!Need(2)) {
            return 1;
        }
        const uint32_t o = stack[--top];
        uint32_t& array = stack[top - 1];
        ByteBuffer* buffer = ScriptHandles::GetBuffer(array);
        const int32_t n = buffer ? buffer->Length() / 4 : 0;
        // The last entry is tried first, then the search runs from the front. With duplicates, as
        // in [5, 7, 5], removing 5 takes the last one and leaves [5, 7].
        const int32_t i = n > 0 && HandleAt(buffer, n - 1) == o ? n - 1 : FindHandle(buffer, o);
        if (i >= 0) {
            const uint32_t removed = HandleAt(buffer, i);
            // The last entry fills the gap, so the order isn't kept: removing 5 from [5, 7, 9]
            // leaves [9, 7].
            PutHandle(buffer, i, HandleAt(buffer, n - 1));
            buffer->SetLength((n - 1) * 4);
            ScriptHandles::Release(removed);
            // An array that loses its last entry becomes a null word, not an empty buffer, so its
            // buffer's reference is dropped here.
            if (n == 1) {
                buffer->Release();
                array = 0;
                tags[top - 1] = 0;
            }
        }
        // This is the reference the popped argument held. The array's own was released above.
        ReleaseValue(o, ScriptType::kObject);
        return 0;
    }
    case Op::kContainsObject: {
        if (!Need(2)) {
            return 1;
        }
        const uint32_t o = stack[--top];
        const uint32_t a = stack[--top];
        const uint8_t tag = tags[top];
        const bool found = FindHandle(ScriptHandles::GetBuffer(a), o) >= 0;
        ReleaseValue(o, ScriptType::kObject);
        ReleaseValue(a, tag ? tag : ScriptType::kObjectArray);
        Push(found ? 1 : 0, 0);
        return 0;
    }
    case Op::kStringsDiffer:
    case Op::kStringsDifferNoCase: {
        if (!Need(2)) {
            return 1;
        }
        const String b = ScriptValues::TakeString(stack[--top]);
        const String a = ScriptValues::TakeString(stack[--top]);
        const bool same = op == Op::kStringsDiffer ? a.Equals(b) : a.EqualsNoCase(b);
        // The answer is 1 when the strings differ and 0 when they match.
        Push(same ? 0 : 1, 0);
        return 0;
    }
    case Op::kMakeArray: {
        ip = at + 8;
        const int32_t bytes = static_cast<int32_t>(Operand(at));
        const int32_t type = at + 8 <= code->CodeSize() ? static_cast<int32_t>(Operand(at + 4)) : 0;
        // The bytes must make whole elements: 20 bytes can't be an array of 12-byte ones. The size
        // is asked for only once the kind is known to be an array.
        if (!ScriptType::IsArray(type) || bytes % ScriptType::ElementSize(type)) {
            Terminate("Script array kind " + String::FromInteger(type, 10) + " does not fit " +
                      String::FromInteger(bytes, 10) + " bytes");
            return 1;
        }
        if (bytes <= 0 || (bytes & 3) || !Need(bytes / 4)) {
            // A negative ip marks a machine already ended, here by Need. Only a bad byte count
            // still has to raise the fault.
            if (ip >= 0) {
                Terminate("Script stack underflow");
            }
            return 1;
        }
        top -= bytes / 4;
        // The elements' references pass to the array, which is tagged with
        // its own kind whatever its first element is (a null object, say).
        for (int32_t i = top; i < top + bytes / 4; ++i) {
            tags[i] = 0;
        }
        ByteBuffer* buffer = ByteBuffer::Allocate(bytes, false);
        // The popped words still lie above the top in push order, so the first one pushed becomes
        // element 0.
        std::memcpy(buffer->Data(), &stack[top], static_cast<size_t>(bytes));
        buffer->SetLength(bytes);
        buffer->AddRef();
        Push(ScriptHandles::OfBuffer(buffer), static_cast<uint8_t>(type));
        return 0;
    }
    case Op::kIntToString:
    case Op::kRealToString: {
        if (!Need(1)) {
            return 1;
        }
        const uint32_t w = stack[--top];
        const String text = op == Op::kIntToString ? String::FromInteger(static_cast<int32_t>(w), 10)
                                                   : String::FromReal(RealOfBits(w), 3);
        const uint32_t h = ScriptValues::HoldString(text);
        Push(h, h ? ScriptType::kString : 0);
        return 0;
    }
    case Op::kIntArrayToString:
    case Op::kRealArrayToString:
    case Op::kStringArrayToString:
    case Op::kObjectArrayToString:
    case Op::kVectorArrayToString:
    case Op::kQuaternionArrayToString: {
        if (!Need(1)) {
            return 1;
        }
        // The handle's buffer doesn't tell the kind of its elements, so the opcode supplies it,
        // both for the text and for the release.
        const int32_t type = op == Op::kIntArrayToString      ? ScriptType::kIntArray
                             : op == Op::kRealArrayToString   ? ScriptType::kRealArray
                             : op == Op::kStringArrayToString ? ScriptType::kStringArray
                             : op == Op::kObjectArrayToString ? ScriptType::kObjectArray
                             : op == Op::kVectorArrayToString ? ScriptType::kPositionArray
                                                              : ScriptType::kOrientationArray;
        const uint32_t w = stack[--top];
        const String text = ScriptValues::ArrayText(ScriptHandles::GetBuffer(w), type);
        ReleaseValue(w, type);
        const uint32_t h = ScriptValues::HoldString(text);
        Push(h, h ? ScriptType::kString : 0);
        return 0;
    }
    case Op::kStringToObject:
        return StringToObject();
    case Op::kPositionToVelocity:
    case Op::kVelocityToPosition: {
        if (!Need(3)) {
            return 1;
        }
        const Clock* clock = EngineClock();
        // One form multiplies by the steps in a second and the other by the length of a step. At
        // 50 steps a second, 2 a step becomes 100 a second, and 100 times 0.02 gives 2 again.
        const float k = op == Op::kPositionToVelocity ? clock->stepsPerSecond : clock->stepSeconds;
        for (int32_t i = 1; i <= 3; ++i) {
            stack[top - i] = BitsOfReal(RealOfBits(stack[top - i]) * k);
        }
        return 0;
    }
    case Op::kVectorToString:
    case Op::kQuaternionToString: {
        const int32_t n = op == Op::kVectorToString ? 3 : 4;
        if (!Need(n)) {
            return 1;
        }
        top -= n;
        const String text = n == 3 ? String::FromVector(VectorAt(&stack[top]))
                                   : String::FromQuaternion(QuaternionAt(&stack[top]));
        const uint32_t h = ScriptValues::HoldString(text);
        Push(h, h ? ScriptType::kString : 0);
        return 0;
    }
    case Op::kPrintString: {
        if (!Need(1)) {
            return 1;
        }
        const String text = ScriptValues::TakeString(stack[--top]);
        Log().AppendWholeString(text) << EndLine;
        return 0;
    }
    case Op::kReleaseKeptObjects:
        // Property handles on the stack hold no reference to their object. A lookup that would
        // drop an object's last one parks it in this list, so clearing it must wait until those
        // handles are used up.
        keptObjects.Clear();
        return 0;
    case Op::kSetEvents:
        SetEvents(static_cast<uint32_t>(at));
        // SetEvents reports no result, so a fault inside it shows only in the negative ip.
        return ip < 0 ? 1 : 0;
    default:
        return PropertyOp(op);
    }
}

// Lowers the top without releasing anything: the dropped words and their tags stay readable above
// it. floor remembers the old top, so FollowUnwind can tell whether a dropped value lies there.
// With top at 10, dropping 4 bytes leaves top at 9, floor at 10 and the value at word 9.
bool VirtualMachine::Drop(int32_t bytes) {
    if ((bytes & 3) || bytes < 0 || bytes / 4 > top) {
        Terminate("Script stack underflow");
        return false;
    }
    floor = top;
    top -= bytes / 4;
    return true;
}

// Releases the references among dropped words by walking a list in the code. An entry is a type
// and the bytes to drop after it; type 0 ends a list and has a link to the next as its third word.
// Return follows links from list to list, while the Unwind instruction starts with its own drop
// and reads a single list.
bool VirtualMachine::FollowUnwind(int32_t at, bool chained) {
    const int32_t size = code->CodeSize();
    int32_t pos = at;
    if (chained) {
        // The link is a distance from its own place. Zero means there is nothing to release, and
        // so does a link word that would lie past the code's end.
        const int32_t link = pos <= size - 4 ? static_cast<int32_t>(Operand(pos)) : 0;
        if (link == 0) {
            return true;
        }
        pos += link;
    } else {
        if (pos > size - 4 || !Drop(static_cast<int32_t>(Operand(pos)))) {
            if (ip >= 0) {
                Terminate("Script unwind list runs past the code");
            }
            return false;
        }
        pos += 4;
    }
    // Each step moves on by two words; a chain that comes back round is cut
    // off by the count.
    for (int32_t steps = 0; steps < size; ++steps) {
        // Asks for three words even though an ordinary entry uses two, so the end entry's link can
        // be read without another check.
        if (pos < 0 || pos > size - 12) {
            Terminate("Script unwind list runs past the code");
            return false;
        }
        const int32_t type = static_cast<int32_t>(Operand(pos));
        if (type == 0) {
            if (!chained) {
                // The Unwind instruction stops at its terminator.
                ip = pos + 12;
                return true;
            }
            // The end entry of a chained list has a drop of its own, made before its link is
            // followed.
            if (!Drop(static_cast<int32_t>(Operand(pos + 4)))) {
                return false;
            }
            const int32_t link = static_cast<int32_t>(Operand(pos + 8));
            if (link == 0) {
                return true;
            }
            // The link is counted from its own word, the third of the entry, just as the first one
            // was.
            pos += 8 + link;
            continue;
        }
        if (ScriptType::IsReference(type)) {
            // The value to release must be one the last drop uncovered. If that drop was of 0
            // bytes, nothing lies between top and floor.
            if (top >= floor) {
                Terminate("Script stack underflow");
                return false;
            }
            const uint8_t tag = tags[top];
            // The tag is cleared before the release, so the dropped slot no longer claims a
            // reference.
            tags[top] = 0;
            // An array tag on the slot wins over the type in the list, so an array is released as
            // the kind it really is.
            ReleaseValue(stack[top], tag == ScriptType::kStringArray || tag == ScriptType::kObjectArray ? tag : type);
        } else {
            Log() << "**ERR** " << "Stack unwind doesn't support destroying type: " << type << EndLine;
        }
        if (!Drop(static_cast<int32_t>(Operand(pos + 4)))) {
            return false;
        }
        pos += 8;
    }
    Terminate("Script unwind list runs past the code");
    return false;
}
