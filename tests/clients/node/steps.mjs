// What a client run saw, step by step. A script is run as `node SCRIPT URL USER PASSWORD`; each step is recorded
// by name as { value } or, if it throws, { error }, and the rest go on. report() prints them as one JSON document.
export const [url, username, password] = process.argv.slice(2);
export const steps = {};

export async function step(name, action) {
  try {
    steps[name] = { value: await action() };
  } catch (error) {
    steps[name] = { error: String(error?.stack ?? error) };
  }
  return steps[name].value;
}

export function report() {
  process.stdout.write(JSON.stringify(steps, null, 1) + "\n");
}
