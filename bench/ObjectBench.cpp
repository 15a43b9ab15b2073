/*
 * Times the property and class records through a small class of its own, Probe. Its StaticClass
 * describes the fields to the record, and the benchmarks then reach them by name through Property
 * handles, or make a Probe from the class's name alone. Handles and paths are prepared before the
 * loops, so only the access itself is timed.
 */
#include <benchmark/benchmark.h>

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Object.h"
#include "object/Property.h"

namespace {

// A small reflective class: a few values, an array and a list of kids.
class Probe : public Object {
public:
    // Makes the record on the first call and returns the same one after that. GetClass comes
    // through here too, so the properties are added only when BeginRegistration allows it.
    static Class* StaticClass() {
        ClassOrder::Ensure();
        static Class record("BenchProbe", sizeof(Probe), Object::StaticClass(), &CreateInstanceOf<Probe>,
                            &CopyInstanceOf<Probe>);
        if (record.BeginRegistration()) {
            new PropertyInfo("Name", PropertyType::kString, 0, MemberOffset(&Probe::name), &record);
            new PropertyInfo("Count", PropertyType::kInteger, 0, MemberOffset(&Probe::count), &record);
            new PropertyInfo("Angle", PropertyType::kAngle, 0, MemberOffset(&Probe::angle), &record);
            new PropertyInfo("Values", PropertyType::kArray + PropertyType::kReal, 0, MemberOffset(&Probe::values),
                             &record);
            // Paths use the registered name "Kid", not the field's name kids.
            new PropertyInfo("Kid", PropertyType::kObjectList, 0, MemberOffset(&Probe::kids), &record, &record);
        }
        return &record;
    }
    Class* GetClass() const override { return StaticClass(); }

    String name;
    int32_t count = 0;
    int16_t angle = 0;
    Array<float> values;
    Array<Ref<Object>> kids;
};

void BM_SetIntThroughHandle(benchmark::State& state) {
    Ref<Object> probe = new Probe();
    // The look-up by name is done once here, so the loop times only the set and the get.
    const Property count = Property::ForObject(probe).Find(String::Wrap("Count"));
    int32_t n = 0;
    for (auto _ : state) {
        count.SetInt(++n);
        benchmark::DoNotOptimize(count.GetInt());
    }
}
BENCHMARK(BM_SetIntThroughHandle);

void BM_AngleDegreesRoundTrip(benchmark::State& state) {
    Ref<Object> probe = new Probe();
    const Property angle = Property::ForObject(probe).Find(String::Wrap("Angle"));
    float degrees = 0.0f;
    for (auto _ : state) {
        angle.SetReal(degrees);
        // Each pass feeds the next, so the value must really go through the int16_t field and back
        // every time.
        degrees = angle.GetReal() + 1.0f;
        benchmark::DoNotOptimize(degrees);
    }
}
BENCHMARK(BM_AngleDegreesRoundTrip);

void BM_ResolvePath(benchmark::State& state) {
    Ref<Object> probe = new Probe();
    const Property kids = Property::ForObject(probe).Find(String::Wrap("Kid"));
    // Four kids are set because the path below asks for index 3.
    for (int i = 0; i < 4; ++i) {
        kids.SetObject(new Probe());
    }
    const Property whole = Property::ForObject(probe);
    const String path = String::Wrap("Kid[3].Values[2]");
    for (auto _ : state) {
        benchmark::DoNotOptimize(whole.Resolve(path).location);
    }
}
BENCHMARK(BM_ResolvePath);

void BM_CreateByName(benchmark::State& state) {
    // The record exists only once StaticClass has run, so this call must come before the look-up,
    // above all when this benchmark runs alone.
    Probe::StaticClass();
    // Written in lower case while the record says "BenchProbe", so the look-up has to ignore case
    // to find it.
    const String name = String::Wrap("benchprobe");
    for (auto _ : state) {
        // The Ref lets the object go at the end of each pass, so its destruction is timed with its
        // making.
        Ref<Object> made = Class::CreateByName(name);
        benchmark::DoNotOptimize(made.Get());
    }
}
BENCHMARK(BM_CreateByName);

}  // namespace
