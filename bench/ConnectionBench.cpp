/*
 * Times the connections between object properties: passing a value along a chain, firing one
 * signal at eight listeners, and cloning an object with connections. All three use Relay, a small
 * class whose members are registered by name, so that Member can look them up and Connect can join
 * them. The objects are made and connected before timing starts, and the loops then only write,
 * fire or clone.
 */
#include <benchmark/benchmark.h>

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Connection.h"
#include "object/Object.h"
#include "object/Property.h"

namespace {

// A value, a real and a signal to connect.
class Relay : public Object {
public:
    static Class* StaticClass() {
        ClassOrder::Ensure();
        static Class record("BenchRelay", sizeof(Relay), Object::StaticClass(), &CreateInstanceOf<Relay>,
                            &CopyInstanceOf<Relay>);
        // Guards the declarations so that later calls to StaticClass do not add the members again.
        // The record must already exist, since each PropertyInfo is given its address.
        if (record.BeginRegistration()) {
            new PropertyInfo("Count", PropertyType::kInteger, 0, MemberOffset(&Relay::count), &record);
            new PropertyInfo("Real", PropertyType::kReal, 0, MemberOffset(&Relay::real), &record);
            PropertyInfo::DeclareSignal("Out", &record);
        }
        return &record;
    }
    Class* GetClass() const override { return StaticClass(); }

    int32_t count = 0;
    float real = 0.0f;
};

Property Member(Object* object, const char* name) {
    return Property::ForObject(object).Find(String::Wrap(name));
}

// A write that pushes its value down a chain of the given length, half the
// links converting between integer and real.
void BM_PropagateAlongChain(benchmark::State& state) {
    const int64_t length = state.range(0);
    Array<Ref<Object>> relays;
    for (int64_t i = 0; i <= length; ++i) {
        relays.Append(new Relay());
    }
    for (int64_t i = 0; i < length; ++i) {
        // Each link ends on the member the next one starts from: relay 0's Count feeds relay 1's
        // Real, which feeds relay 2's Count. A chain of length links therefore needs length + 1
        // relays.
        const char* to = (i % 2) ? "Count" : "Real";
        const char* from = (i % 2) ? "Real" : "Count";
        Connect(Member(relays[static_cast<int32_t>(i)], from), Member(relays[static_cast<int32_t>(i + 1)], to));
    }
    // Looked up once, so the search by name is not timed.
    const Property head = Member(relays[0], "Count");
    int32_t n = 0;
    for (auto _ : state) {
        // The value rises with every pass, so no write repeats the number already held.
        head.SetInt(++n);
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_PropagateAlongChain)->Arg(1)->Arg(16);

// Firing a signal with several listeners on one list.
void BM_FireSignal(benchmark::State& state) {
    Ref<Object> source = new Relay();
    Array<Ref<Object>> targets;
    for (int32_t i = 0; i < 8; ++i) {
        targets.Append(new Relay());
        Connect(Member(source, "Out"), Member(targets[i], "Count"));
    }
    const Property out = Member(source, "Out");
    for (auto _ : state) {
        // One pass fires all eight listeners, so the reported time is for the whole list and not
        // for one listener.
        out.Invoke(0);
    }
}
BENCHMARK(BM_FireSignal);

// Cloning an object whose connections bring their targets along.
void BM_CloneWithConnections(benchmark::State& state) {
    Ref<Object> source = new Relay();
    Ref<Object> target = new Relay();
    Connect(Member(source, "Count"), Member(target, "Count"));
    // Both connections lead to the same target, so a clone meets that object twice.
    Connect(Member(source, "Out"), Member(target, "Real"));
    for (auto _ : state) {
        // The copy is released at the end of each pass, and that falls within the time measured.
        Ref<Object> copy = source->Clone(CopyFlag::kReal);
        benchmark::DoNotOptimize(copy.Get());
    }
}
BENCHMARK(BM_CloneWithConnections);

}  // namespace
