// Where a URL may go.
#include <gtest/gtest.h>

#include "pw/shell/shell.hpp"

namespace pw::shell {
namespace {

// Each row pins one classify_link outcome: zel URLs are own pages only on host localhost, whatever
// the case of scheme and host; http, https and mailto go external unless the host is missing;
// about, blob and data URLs stay; file, javascript, ipc, empty and schemeless text are refused.
TEST(Links, Classification) {
  struct Case {
    const char* url;
    LinkDecision decision;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"zel://localhost/index.html", LinkDecision::own_page},
           {"ZEL://LocalHost/help/fr.html#top", LinkDecision::own_page},
           {"zel://elsewhere/index.html", LinkDecision::refuse},
           {"https://example.org/", LinkDecision::external},
           {"HTTP://user:pw@example.org:8080/x", LinkDecision::external},
           {"http:///nohost", LinkDecision::refuse},
           {"http:nohost", LinkDecision::refuse},
           {"mailto:a@example.org", LinkDecision::external},
           {"about:blank", LinkDecision::stay},
           {"blob:zel://localhost/1234", LinkDecision::stay},
           {"data:text/html,<p>x", LinkDecision::stay},
           {"file:///etc/passwd", LinkDecision::refuse},
           {"javascript:alert(1)", LinkDecision::refuse},
           {"ipc://localhost/x", LinkDecision::refuse},
           {"", LinkDecision::refuse},
           {"no scheme", LinkDecision::refuse},
       }) {
    // The URL goes into the failure message so a failing row names itself.
    EXPECT_EQ(classify_link(c.url), c.decision) << c.url;
  }
}

// next takes a predicate telling whether a label is taken, and its counter keeps rising across
// calls: doc-0, then doc-3 past the taken doc-1 and doc-2, then doc-4 although those two are free
// again.
TEST(Links, ExtraWindowLabelsSkipLabelsInUse) {
  WindowLabels labels;
  EXPECT_EQ(labels.next([](std::string_view) { return false; }), "doc-0");
  EXPECT_EQ(labels.next([](std::string_view l) { return l == "doc-1" || l == "doc-2"; }), "doc-3");
  EXPECT_EQ(labels.next([](std::string_view) { return false; }), "doc-4");
}

}  // namespace
}  // namespace pw::shell
