#pragma once

#include <cstdint>

// The value types of scripts. Every value lies on the machine's stack as a
// whole number of 32-bit words; objects, Strings and arrays as one handle
// (ScriptHandles.h) that owns a reference.
namespace ScriptType {
constexpr int32_t kNone = 0;
constexpr int32_t kProperty = 1;  // object handle, description handle, element index or byte offset
constexpr int32_t kEnum = 2;
constexpr int32_t kInteger = 3;
constexpr int32_t kObject = 4;
constexpr int32_t kReal = 5;
constexpr int32_t kAngle = 6;  // whole degrees
constexpr int32_t kPosition = 7;
constexpr int32_t kVelocity = 8;
constexpr int32_t kOrientation = 9;
constexpr int32_t kRotation = 10;
constexpr int32_t kString = 11;
constexpr int32_t kIntArray = 12;
constexpr int32_t kObjectArray = 13;
constexpr int32_t kRealArray = 14;
constexpr int32_t kAngleArray = 15;
constexpr int32_t kPositionArray = 16;
constexpr int32_t kVelocityArray = 17;
constexpr int32_t kOrientationArray = 18;
constexpr int32_t kRotationArray = 19;
constexpr int32_t kStringArray = 20;
constexpr int32_t kLast = 20;

// Bytes on the stack, by type code.
extern const int16_t kSizes[kLast + 1];

inline int32_t Size(int32_t type) { return type >= 0 && type <= kLast ? kSizes[type] : 4; }
// Objects, Strings and arrays: a slot of such a type owns a reference.
inline bool IsReference(int32_t type) { return type == kObject || (type > kRotation && type <= kLast); }
inline bool IsArray(int32_t type) { return type >= kIntArray && type <= kLast; }
// The element type of an array type (String for String[]).
inline int32_t ElementType(int32_t arrayType) { return arrayType == kStringArray ? kString : arrayType - 9; }
// Bytes of one element in the machine's buffers (handles for Object[] and
// String[]).
inline int32_t ElementSize(int32_t arrayType) { return arrayType == kStringArray ? 4 : Size(ElementType(arrayType)); }
}  // namespace ScriptType

// The machine's instructions: an opcode word and its inline operand words.
namespace Op {
enum : uint32_t {
    kReturn = 0,
    kJump,
    kJumpIfFalse,
    kJumpIfTrue,
    kJumpIfFalseKeep,
    kJumpIfTrueKeep,
    kSwitch,
    kCallNative,
    kCallBlocking,
    kYield,
    kEndInit,  // 10
    kUnwind,
    kUnlimit,
    kPushZero,
    kPushObject,
    kPushInt,
    kPushString,
    kPushVar4,
    kPushElem4,
    kPushVarRef,
    kPushElemRef,  // 20
    kPropertyToObject,
    kPropertyToString,
    kPushVar12,
    kPushElem12,
    kPropertyToVector,
    kPropertyToReal,
    kPropertyToInt,
    kPushVar16,
    kPushElem16,
    kStoreVar4,  // 30
    kStoreElem4,
    kStoreVarRef,
    kStoreVarStringArray,
    kStoreElemRef,
    kSetPropertyObject,
    kSetPropertyString,
    kStoreVar12,
    kStoreElem12,
    kSetPropertyVector,
    kSetPropertyReal,  // 40
    kSetPropertyInt,
    kStoreVar16,
    kStoreElem16,
    kSetPropertyQuaternion,
    kAssignProperty,
    kDeclareProperty,
    kNotifyProperty,
    kNot,
    kAddInt,
    kSubInt,  // 50
    kMulInt,
    kDivInt,
    kAddReal,
    kSubReal,
    kMulReal,
    kDivReal,
    kAddVector,
    kSubVector,
    kScaleVector,
    kRotateVector,  // 60
    kConcatString,
    kConcatArray,
    kArrayLength,
    kStringArrayLength,
    kComposeRotation,
    kComposeInverseRotation,
    kAddAngle,
    kSubAngle,
    kAddUniqueObject,
    kAppendObject,  // 70
    kRemoveObject,
    kContainsObject,
    kPropertyCount,
    kGreaterInt,
    kRealsDiffer,
    kGreaterReal,
    kStringsDiffer,
    kStringsDifferNoCase,
    kMakeArray,
    kResolveProperty,  // 80
    kIntToReal,
    kIntToString,
    kIntArrayToString,
    kRealToInt,
    kRealToString,
    kRealArrayToString,
    kStringToObject,
    kStringArrayToString,
    kObjectArrayToString,
    kPositionToVelocity,  // 90
    kVelocityToPosition,
    kVectorToString,
    kVectorArrayToString,
    kNop,
    kQuaternionToString,
    kQuaternionArrayToString,
    kPrintString,
    kReleaseKeptObjects,
    kSetEvents,  // 99
    kCount
};
}  // namespace Op
