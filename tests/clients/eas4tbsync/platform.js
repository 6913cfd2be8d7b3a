// The few calls of the mail program's platform that the add-on makes: module imports, preferences,
// URIs, timers, an XML parser and an HTTP request object. Each does just what the add-on needs of it.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");

const { preferenceService, standInURI } = require("../addon_stand_ins");

// Every error and warning that the add-on reports lands here; the harness answers them with each result.
const problems = [];

const preferences = {};
const prefs = preferenceService(preferences);

function newURI(address) {
  const url = new URL(address);
  return standInURI(address, { scheme: url.protocol.slice(0, -1), hostPort: url.host, url });
}

// A minimal DOM: the add-on only parses the XML that its own codec wrote, and walks elements and texts.
class Node {
  constructor(nodeType, nodeName, nodeValue = null) {
    this.nodeType = nodeType;
    this.nodeName = nodeName;
    this.nodeValue = nodeValue;
    this.childNodes = Object.assign([], { item(index) { return this[index]; } });
  }
  get hasChildNodes() { return this.childNodes.length > 0; }
  get documentElement() { return this.childNodes[0]; }
}

class DOMParser {
  parseFromString(text) {
    const document = new Node(9, "#document");
    const open = [document];
    const tokens = /<\?[^>]*\?>|<(\/?)([\w.:-]+)([^>]*?)(\/?)>|([^<]+)/g;
    let token;
    while ((token = tokens.exec(text))) {
      const [, closing, name, , empty, content] = token;
      const parent = open[open.length - 1];
      if (content !== undefined) {
        parent.childNodes.push(new Node(3, "#text", content));
      } else if (closing) {
        if (open.pop().nodeName !== name) return errorDocument();
      } else if (name) {
        const element = new Node(1, name);
        parent.childNodes.push(element);
        if (!empty) open.push(element);
      }
    }
    return open.length === 1 && document.childNodes.length === 1 ? document : errorDocument();
  }
}

function errorDocument() {
  const document = new Node(9, "#document");
  document.childNodes.push(new Node(1, "parsererror"));
  return document;
}

// The protocol version that requests announce. The add-on itself speaks 2.5 and 14.0 only: for 12.1 the
// harness runs its 14.0 requests, whose elements 12.1 knows too, under the 12.1 header.
const wire = { version: null };

class XMLHttpRequest {
  constructor() {
    this.headers = {};
    this.status = 0;
    this.responseText = "";
    this.readyState = 0;
  }
  open(method, url) {
    this.method = method;
    this.url = new URL(url);
  }
  overrideMimeType() {}
  setRequestHeader(name, value) {
    if (name === "MS-ASProtocolVersion" && wire.version) value = wire.version;
    this.headers[name] = String(value);
  }
  getResponseHeader(name) {
    const value = this.responseHeaders?.[name.toLowerCase()];
    return value === undefined ? null : String(value);
  }
  send(body) {
    const data = body ? Buffer.from(body) : Buffer.alloc(0);
    const headers = { ...this.headers, "Content-Length": String(data.length) };
    const request = http.request(this.url, { method: this.method, headers, timeout: this.timeout }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => {
        this.status = response.statusCode;
        this.responseHeaders = response.headers;
        this.responseText = Buffer.concat(chunks).toString("utf8");
        this.readyState = 4;
        this.onload?.();
      });
    });
    request.on("timeout", () => { request.destroy(); this.ontimeout?.(); });
    request.on("error", () => this.onerror?.());
    request.end(data);
  }
}

// The add-on reads its time-zone tables through chrome:// URLs, which name files of the add-on.
function chromeFile(root, address) {
  const relative = address.replace(/^chrome:\/\/eas4tbsync\//, "");
  return path.join(root, relative);
}

function makeNetUtil(root) {
  return {
    asyncFetch(channel, callback) {
      const text = fs.readFileSync(chromeFile(root, channel.uri.address), "utf8");
      setImmediate(() => callback({ text, available: () => text.length }, 0));
    },
    readInputStreamToString: (stream) => stream.text,
  };
}

// Timers fire at once: the add-on waits two seconds after sending changes, which the tests need not sit through.
const Components = {
  classes: {
    "@mozilla.org/timer;1": {
      createInstance: () => ({ initWithCallback: (event) => setImmediate(() => event.notify()) }),
    },
  },
  interfaces: {
    nsITimer: { TYPE_ONE_SHOT: 0 },
    calIAlarm: { ALARM_RELATED_ABSOLUTE: 0, ALARM_RELATED_START: 1, ALARM_RELATED_END: 2 },
    nsILoadInfo: {},
    nsIContentPolicy: {},
  },
  utils: {
    reportError: (error) => problems.push({ level: "error", message: String(error?.stack || error) }),
    Sandbox: () => ({ XMLHttpRequest }),
  },
  isSuccessCode: (status) => status === 0,
};

function makeServices() {
  return {
    prefs,
    vc: { compare: () => 1 },
    appinfo: { platformVersion: "128.0", OS: "Linux" },
    io: {
      newURI,
      newChannelFromURI: (uri) => ({ uri }),
    },
    scriptSecurityManager: { createContentPrincipal: () => ({}), getSystemPrincipal: () => ({}) },
    clearData: { deleteDataFromOriginAttributesPattern() {} },
    headerParser: {
      makeFromDisplayAddress(text) {
        const angle = /<([^>]+)>/.exec(text);
        return [{ email: angle ? angle[1] : text.trim() }];
      },
    },
  };
}

module.exports = { Components, DOMParser, XMLHttpRequest, makeNetUtil, makeServices, preferences, problems, wire };
