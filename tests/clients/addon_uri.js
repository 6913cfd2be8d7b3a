// A URI as the desktop add-ons' scripts see it: its whole text as `address`, beside the parts a harness gives it.
"use strict";

// Each name under which the add-ons' scripts read a URI, with the name of ours that answers it.
const addonNames = { spec: "address" };

function standInURI(address, parts) {
  const uri = { address, ...parts };
  for (const [theirs, ours] of Object.entries(addonNames)) {
    Object.defineProperty(uri, theirs, { get() { return this[ours]; }, enumerable: true });
  }
  return uri;
}

module.exports = { standInURI };
