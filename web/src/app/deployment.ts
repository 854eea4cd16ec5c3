// The build's deployment values (the maker's host, the version, the two track datasets'
// addresses, the online service's endpoint), asked of the shell once per window at start-up
// through `deployment_info`, so that one web build serves every configuration of the program.
// The problem report, the dataset update and the online client read them here and nowhere
// else. A host that does not answer the request (a bridge without the method, the overlay's
// browser pages) leaves every value "", which each feature treats as unset.

export interface Deployment {
  gt7Dataset: string; // "https://" + dataset host + path, or ""
  makerHost: string; // the host the shell checks online and report addresses against, or ""
  onlineEndpoint: string; // the online service's https:// address, or ""
  version: string; // the program's version, or ""
  worldDataset: string; // "https://" + dataset host + path, or ""
}

export const kNoDeployment: Readonly<Deployment> = Object.freeze({ gt7Dataset: "", makerHost: "", onlineEndpoint: "", version: "", worldDataset: "" });

const kKeys = Object.keys(kNoDeployment) as (keyof Deployment)[];

// Each field as text; anything else (a number, null, a missing key, a non-object answer) is "".
export function readDeployment(answer: unknown): Deployment {
  const record = typeof answer === "object" && answer !== null && !Array.isArray(answer) ? (answer as Record<string, unknown>) : {};
  const values = { ...kNoDeployment };
  for (const key of kKeys) {
    const value = record[key];
    if (typeof value === "string") values[key] = value;
  }
  return values;
}

type Call = (method: string) => Promise<unknown>;

// One window's values: `load` asks the host the first time only and settles with the values
// (every failure gives the empty set); `current` is what is known so far.
export interface DeploymentSource {
  load: (call: Call) => Promise<Deployment>;
  current: () => Deployment;
}

export function createDeploymentSource(): DeploymentSource {
  let values: Deployment = { ...kNoDeployment };
  let asked: Promise<Deployment> | undefined;
  return {
    load(call) {
      asked ??= call("deployment_info").then(
        (answer) => {
          values = readDeployment(answer);
          return values;
        },
        () => values,
      );
      return asked;
    },
    current: () => values,
  };
}

// This window's values.
export const deployment = createDeploymentSource();
