// What both desktop add-on harnesses stand in for alike: the framework's status values, the mail program's
// preferences and its URIs; and how each takes its commands.
"use strict";

const readline = require("readline");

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

/// A URI with its whole text as `address`, beside the parts a harness gives it. The add-ons' scripts read the whole
/// text under the platform's own name for it, the one name they read that is none of the parts: any name that the
/// URI does not hold answers it.
function standInURI(address, parts) {
  return new Proxy({ address, ...parts }, {
    get: (uri, name) => (typeof name === "symbol" || name in uri ? uri[name] : uri.address),
  });
}

/// Takes one command a line of standard input as JSON, `{"op": ..., ...arguments}`, and answers each in turn with one
/// line of JSON on standard output: what `commands[op]` answered, or the error it threw, with what `drain` hands over
/// of what was noted since the last answer: every problem, and the last 40 lines of the trail.
function serveCommands(commands, drain) {
  const lines = readline.createInterface({ input: process.stdin });
  let queue = Promise.resolve();
  lines.on("line", (line) => {
    queue = queue.then(async () => {
      const { op, ...arguments_ } = JSON.parse(line);
      let answer;
      try {
        answer = { ok: true, ...(await commands[op](arguments_)) };
      } catch (error) {
        answer = { ok: false, error: String(error?.stack || error?.message || error), statusData: error?.statusData };
      }
      const { problems, trail } = drain();
      answer.problems = problems;
      answer.trail = trail.slice(-40);
      process.stdout.write(JSON.stringify(answer) + "\n");
    });
  });
}

module.exports = { StatusData, preferenceService, serveCommands, standInURI };
