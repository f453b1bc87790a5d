// A shared library without any of the enumerators: the device manager must leave it alone.
extern "C" __attribute__((visibility("default"))) int NotAPluginAnswer() {
    return 42;
}
