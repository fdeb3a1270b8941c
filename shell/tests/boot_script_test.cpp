// The native information and the initialization script.
#include <gtest/gtest.h>

#include "pw/shell/shell.hpp"

namespace pw::shell {
namespace {

// The default NativeInfo must give exactly one statement defining a frozen, read-only, hidden
// global, and the initialization script must be that line, a line feed, then the boot script.
TEST(BootScript, NativeInformationIsOneExactLine) {
  EXPECT_EQ(native_info_script(NativeInfo{}),
            "Object.defineProperty(globalThis,'__zelNativeInfo',{value:Object.freeze("
            R"({"native":true,"platform":"linux","version":"0.1.0","shell":"0.1.0","channel":"site"})"
            "),writable:false,configurable:false,enumerable:false});");
  std::string script = initialization_script(NativeInfo{});
  EXPECT_EQ(script, native_info_script(NativeInfo{}) + "\n" + std::string(boot_script()));
  EXPECT_NE(boot_script().find("launchQueue:native"), std::string_view::npos);
}

// Each value put in the platform field must throw StartupError whose message shows the value in
// quotes; where shown is null only the prefix is checked.
TEST(BootScript, ValuesOutsideTheSafeAlphabetStopTheProgram) {
  struct Case {
    std::string value;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{{"", R"("")"},
                                         {std::string(65, 'a'), nullptr},
                                         {"a b", R"("a b")"},
                                         {"x'", R"("x'")"},
                                         {"x\"y", R"("x\"y")"},
                                         {"a\nb", R"("a\x0ab")"},
                                         {"caf\xc3\xa9", nullptr}}) {
    NativeInfo info;
    info.platform = c.value;
    try {
      native_info_script(info);
      ADD_FAILURE() << c.value;
    } catch (const StartupError& error) {
      std::string message = error.what();
      EXPECT_TRUE(message.starts_with("zel-native-shell: unexpected host description value \"")) << message;
      if (c.shown != nullptr) {
        EXPECT_EQ(message, std::string("zel-native-shell: unexpected host description value ") + c.shown);
      }
    }
  }
  // Sixty-four characters pass where 65 fail, and underscore, dot, plus and hyphen belong to the
  // allowed set.
  NativeInfo fine;
  fine.version = std::string(64, '9');
  fine.channel = "Store_1.2+x-y";
  EXPECT_NO_THROW(native_info_script(fine));
}

}  // namespace
}  // namespace pw::shell
