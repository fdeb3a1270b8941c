// `./pw bench diagrams`: one row per drawn kind, the whole `pagewright diagram` process on the
// kind's largest input at the default limits, beside the process floor.
#pragma once

namespace pw::bench {

void diagramKinds();

}  // namespace pw::bench
