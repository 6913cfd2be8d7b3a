// What both desktop add-on harnesses stand in for alike: the framework's status values, the mail program's
// preferences and its URIs.
"use strict";

class StatusData {
  constructor(type = StatusData.SUCCESS, message = "", details = "") {
    Object.assign(this, { type, message, details });
  }
}
Object.assign(StatusData, {
  SUCCESS: "success", ERROR: "error", WARNING: "warning", INFO: "info",
  ACCOUNT_RERUN: "account_rerun", FOLDER_RERUN: "folder_rerun",
});

class Branch {
  constructor(values, prefix) {
    this.values = values;
    this.prefix = prefix;
  }
  get(name, fallback) {
    const key = this.prefix + name;
    return key in this.values ? this.values[key] : fallback;
  }
  set(name, value) {
    this.values[this.prefix + name] = value;
  }
  getIntPref(name, fallback) { return this.get(name, fallback); }
  getBoolPref(name, fallback) { return this.get(name, fallback); }
  getCharPref(name, fallback) { return this.get(name, fallback); }
  setIntPref(name, value) { this.set(name, value); }
  setBoolPref(name, value) { this.set(name, value); }
  setCharPref(name, value) { this.set(name, value); }
}

/// The preference service over `values`: its default branches are the same as its own.
function preferenceService(values) {
  return {
    getBranch: (prefix) => new Branch(values, prefix),
    getDefaultBranch: (prefix) => new Branch(values, prefix),
  };
}

// Each name under which the add-ons' scripts read a URI, with the name of ours that answers it.
const addonNames = { spec: "address" };

/// A URI with its whole text as `address`, beside the parts a harness gives it.
function standInURI(address, parts) {
  const uri = { address, ...parts };
  for (const [theirs, ours] of Object.entries(addonNames)) {
    Object.defineProperty(uri, theirs, { get() { return this[ours]; }, enumerable: true });
  }
  return uri;
}

module.exports = { StatusData, preferenceService, standInURI };
